// Link page script: injected into every document of the main window, its frames' included, before the
// page's own scripts. Links and window.open calls that leave the service are handed to the host by
// navigating the top document to the external-link prefix; the host opens them in the system browser,
// and the engine never acts on such a link itself (no connection to the outside host before the host
// has judged it). The service domain is written into the text (the placeholders below) when the
// program is built.
(function () {
  // The top document carries the addresses: the host judges its navigations. A frame of the top
  // document's origin carries them there too; a frame of another origin, or one sandboxed from
  // navigating the top, could not (the engine drops such a navigation without a word), so it keeps its
  // links to itself and the engine's handling takes them to the host's hooks.
  function carrier() {
    try {
      for (let w = window; w !== window.top; w = w.parent) {
        const frame = w.frameElement;  // null where the parent is of another origin
        if (!frame || w.parent.location.origin !== w.location.origin) return null;
        const sandbox = frame.getAttribute("sandbox");
        if (sandbox !== null && !/(^|\s)allow-top-navigation(-by-user-activation)?(\s|$)/.test(sandbox)) return null;
      }
      return window.top;
    } catch (otherOrigin) {
      return null;
    }
  }
  const top = carrier();
  if (!top) return;

  console.log("[Qorvelan] Initialization script loaded");

  // The service domain itself or one of its sub-domains; never a host that merely contains it.
  function isServiceHost(hostname) {
    return hostname === "@SERVICE_DOMAIN@" || hostname.endsWith(".@SERVICE_DOMAIN@");
  }

  function handleExternal(url) {
    console.log("[Qorvelan] Handling external URL:", url);
    top.location.href = "qorvelan-external://" + url;
  }

  // The link a click is on: the nearest <a> or <area> on the event's composed path, so a link inside a
  // shadow tree counts and so does an image map's area (an SVG link gives its address as an object).
  function clickedLink(event) {
    const path = typeof event.composedPath === "function" ? event.composedPath() : [event.target];
    for (const node of path) {
      const name = node && typeof node.localName === "string" ? node.localName : "";
      if (name !== "a" && name !== "area") continue;
      const href = node.href;
      if (typeof href === "string") return href;
      if (href && typeof href.baseVal === "string" && href.baseVal !== "") {
        return new URL(href.baseVal, node.baseURI).href;
      }
      return "";
    }
    return "";
  }

  // Capture phase on document: runs before any handler of the page or of the plug-ins. A middle click
  // arrives as auxclick; it opens a link as surely as a left click does.
  function onClick(event) {
    if (event.type === "auxclick" && event.button !== 1) return;
    try {
      const href = clickedLink(event);
      if (!href) return;
      const parsed = new URL(href);
      console.log("[Qorvelan] Link clicked:", parsed.href);
      if (!isServiceHost(parsed.hostname) && parsed.protocol.startsWith("http")) {
        console.log("[Qorvelan] External link detected, preventing default");
        event.preventDefault();
        event.stopPropagation();
        handleExternal(href);
      }
    } catch (error) {
      console.error("[Qorvelan] Error processing click:", error);
    }
  }
  document.addEventListener("click", onClick, true);
  document.addEventListener("auxclick", onClick, true);

  const originalOpen = window.open;
  window.open = function (url, target, features) {
    console.log("[Qorvelan] window.open called with:", url);
    if (url) {
      try {
        const resolved = new URL(url, window.location.href);
        if (!isServiceHost(resolved.hostname)) {
          console.log("[Qorvelan] External window.open detected");
          handleExternal(resolved.href);
          return null;
        }
      } catch (error) {
        console.error("[Qorvelan] Error in window.open:", error);
      }
    }
    return originalOpen(url, target, features);
  };

  console.log("[Qorvelan] All handlers installed");
})();
