// What the visitor is told: problems and what became of their files, in
// plain words, over the picture and the end screen, until they dismiss it or
// something new replaces it. The runner's own lines stay beside them, on the
// console and in window.lanternsMessages, for the tests and for whoever
// looks into a problem.
export class Messages {
  constructor(box) {
    this.box = box;
    this.list = box.querySelector('ul');
    box.querySelector('button').addEventListener('click', () => this.clear());
    this.record = { shown: [], runner: [] };
    window.lanternsMessages = this.record;
  }

  // A new matter: what was shown before goes.
  replace(...texts) {
    this.clear();
    for (const text of texts) this.add(text);
  }

  // `kind`: 'problem' or 'note' (what was done, as asked).
  add(text, kind = 'problem') {
    const item = document.createElement('li');
    item.className = kind;
    item.textContent = text;
    this.list.append(item);
    this.box.classList.remove('hidden');
    this.record.shown.push(text);
  }

  note(text) { this.add(text, 'note'); }

  clear() {
    this.list.replaceChildren();
    this.box.classList.add('hidden');
  }

  // A line of the runner (its standard error), as it was.
  runnerLine(text) {
    this.record.runner.push(text);
    console.warn(text);
  }
}
