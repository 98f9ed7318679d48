// Shell plug-in click script: a link with target "_blank" to a web, mail or telephone address is
// passed to the plug-in's open command instead of opening a window. Injected into every document of
// the top-level frame.
(function () {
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

  function onClick(event) {
    let element = event.target;
    while (element && !(element.nodeType === 1 && element.matches("a"))) element = element.parentElement;
    if (!element) return;
    const href = element.href;
    if (typeof href !== "string" || href === "") return;
    const opensOutside = /^(https?:\/\/|mailto:|tel:)/.test(href);
    if (opensOutside && element.target === "_blank") {
      callHost("plugin:shell|open", { path: href });
      event.preventDefault();
    }
  }

  function install() {
    if (document.body) document.body.addEventListener("click", onClick);
  }

  if (document.readyState === "interactive" || document.readyState === "complete") {
    install();
  } else {
    document.addEventListener("DOMContentLoaded", install);
  }
})();
