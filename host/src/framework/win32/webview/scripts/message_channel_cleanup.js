// Injected just after the bridge script: the bridge has captured the channel's handler, so the page
// never sees it.
(function () {
  'use strict';
  const held = Object.getOwnPropertyDescriptor(window, 'webkit');
  if (held !== undefined && held.configurable && held.value && held.value.qorvelanChannel === true) {
    delete window.webkit;
  }
})();
