// Test site helper: tells the server that a page has loaded (with the boxes of the elements tests may
// click) and opens the addresses of buttons marked data-ochish with window.open.
(() => {
  function elementBoxes() {
    const boxes = {};
    for (const el of document.querySelectorAll('[data-e2e][id]')) {
      const r = el.getBoundingClientRect();
      boxes[el.id] = { x: r.left, y: r.top, w: r.width, h: r.height };
    }
    return boxes;
  }

  function reportLoad() {
    const path = location.pathname + location.search;
    const body = JSON.stringify({
      href: location.href,
      title: document.title,
      viewport: { w: innerWidth, h: innerHeight },
      boxes: elementBoxes(),
    });
    const url = '/__e2e/loaded?path=' + encodeURIComponent(path);
    const blob = new Blob([body], { type: 'text/plain;charset=UTF-8' });
    if (!(navigator.sendBeacon && navigator.sendBeacon(url, blob))) {
      fetch(url, { method: 'POST', body, keepalive: true }).catch(() => {});
    }
  }

  addEventListener('load', reportLoad);
  document.addEventListener('click', (event) => {
    const button = event.target.closest('[data-ochish]');
    if (button) window.open(button.dataset.ochish, '_blank');
  });
})();
