// A long lesson: the window goes back and forth between the two lesson pages, one page after another
// in its history as when the learner follows the lesson links, and tells the bench server when the
// first page and the last one are on screen.
(() => {
  const steps = Number(document.currentScript.dataset.steps);
  const step = Number(new URLSearchParams(location.search).get('qadam') || 0);
  const other = location.pathname.startsWith('/dars-2') ? '/dars-1' : '/dars-2';

  const report = (kind) => fetch('/__bench/' + kind, {
    method: 'POST', body: JSON.stringify({ step, href: location.href }),
  });
  // Two animation frames after the load event: the pictures are decoded and painted.
  const painted = () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));

  addEventListener('load', async () => {
    try {
      await painted();
      if (step === 0) {
        await report('first');
        await fetch('/__bench/walk');  // answered once the bench has measured the first page
      }
      if (step >= steps) {
        await report('walked');
        return;
      }
      location.href = other + '?qadam=' + (step + 1);
    } catch (error) {
      fetch('/__bench/walked', { method: 'POST', body: JSON.stringify({ error: String(error) }) });
    }
  });
})();
