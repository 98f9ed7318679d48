// The service's script (deferred): the question bank the server appends below, and the page's own
// behaviour: the questions are numbered with the learner's progress kept in local storage.
(() => {
  const progress = JSON.parse(localStorage.getItem('qv-progress') || '{}');
  const items = document.querySelectorAll('.savollar li');
  items.forEach((item, index) => {
    const question = SAVOLLAR[index % SAVOLLAR.length];
    item.dataset.savol = question.id;
    if (progress[question.id]) item.classList.add('yechilgan');
  });
  progress.oxirgi = Date.now();
  localStorage.setItem('qv-progress', JSON.stringify(progress));
})();
