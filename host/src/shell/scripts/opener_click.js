// Opener plug-in click script: a primary-button click on a link with target "_blank", or with Ctrl or
// Shift held, to a web, mail or telephone address goes to the plug-in's open_url command instead.
// Injected into every document of the top-level frame; links inside shadow trees count.
(function () {
  const OPENED_PROTOCOLS = ["http:", "https:", "mailto:", "tel:"];

  function callHost(command, args) {
    // The page bridge may be absent (or replaced by the page); a refused call changes nothing here.
    const bridge = window.__qorvelan;
    if (!bridge || typeof bridge.call !== "function") return;
    try {
      Promise.resolve(bridge.call(command, args)).catch(function () {});
    } catch (error) {
      // nothing to undo
    }
  }

  window.addEventListener("click", function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.composedPath().find(function (node) {
      return typeof node.nodeName === "string" && node.nodeName.toUpperCase() === "A";
    });
    if (!link || typeof link.href !== "string" || link.href === "") return;
    if (link.target !== "_blank" && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try {
      url = new URL(link.href);
    } catch (error) {
      return;
    }
    if (OPENED_PROTOCOLS.includes(url.protocol)) {
      event.preventDefault();
      callHost("plugin:opener|open_url", { url: url.href });
    }
  });
})();
