// What the visitor is told, in plain words, over the top of the picture and
// the end screen, by kind:
//   error    what went wrong (a file refused, a parameter left out, a run
//            that could not play): stays until dismissed or replaced;
//   warning  something the show does without (its sound): fades by itself,
//            after a little longer than a note;
//   note     what was done, as asked (a file taken, a video saved): fades by
//            itself after a few seconds;
//   progress what is under way (the video being made): one line, kept until
//            the next word of it.
// The box goes once nothing is left in it. The runner's own lines stay
// beside them, on the console and in window.lanternsMessages, for the tests
// and for whoever looks into a problem.
const kFadeMs = { note: 4000, warning: 8000 };

export class Messages {
  constructor(box) {
    this.box = box;
    this.list = box.querySelector('ul');
    box.querySelector('button').addEventListener('click', () => this.clear());
    // shown: every text said, in order; kinds: the kind of each.
    this.record = { shown: [], kinds: [], runner: [] };
    window.lanternsMessages = this.record;
  }

  // A new matter: what was shown before goes.
  replace(...texts) {
    this.clear();
    for (const text of texts) this.add(text);
  }

  add(text, kind = 'error') {
    if (kind === 'progress') this.list.querySelector('li.progress')?.remove();
    const item = document.createElement('li');
    item.className = kind;
    item.textContent = text;
    this.list.append(item);
    this.box.classList.remove('hidden');
    this.record.shown.push(text);
    this.record.kinds.push(kind);
    if (kFadeMs[kind]) setTimeout(() => this.remove(item), kFadeMs[kind]);
  }

  warn(text) { this.add(text, 'warning'); }
  note(text) { this.add(text, 'note'); }
  progress(text) { this.add(text, 'progress'); }
  // The line of what was under way goes (it has ended).
  endProgress() { this.remove(this.list.querySelector('li.progress')); }

  remove(item) {
    if (!item || !item.isConnected) return;
    item.remove();
    if (!this.list.firstChild) this.box.classList.add('hidden');
  }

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
