// Link page script: injected into every document of the main window's top-level frame before the
// page's own scripts. Links and window.open calls that leave the service are handed to the host by
// navigating to the external-link prefix; the host opens them in the system browser.
// The service domain is written into the text (the placeholders below) when the program is built.
(function () {
  console.log("[Qorvelan] Initialization script loaded");

  // The service domain itself or one of its sub-domains; never a host that merely contains it.
  function isServiceHost(hostname) {
    return hostname === "@SERVICE_DOMAIN@" || hostname.endsWith(".@SERVICE_DOMAIN@");
  }

  function handleExternal(url) {
    console.log("[Qorvelan] Handling external URL:", url);
    window.location.href = "qorvelan-external://" + url;
  }

  // Capture phase on document: runs before any handler of the page or of the plug-ins.
  document.addEventListener(
    "click",
    function (event) {
      const target = event.target;
      const link = target && typeof target.closest === "function" ? target.closest("a") : null;
      if (!link || !link.href) return;
      try {
        const parsed = new URL(link.href);
        console.log("[Qorvelan] Link clicked:", parsed.href);
        if (!isServiceHost(parsed.hostname) && parsed.protocol.startsWith("http")) {
          console.log("[Qorvelan] External link detected, preventing default");
          event.preventDefault();
          event.stopPropagation();
          handleExternal(link.href);
        }
      } catch (error) {
        console.error("[Qorvelan] Error processing click:", error);
      }
    },
    true
  );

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
