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

// The runner's line in the visitor's terms: the page's folders and files as
// the visitor gave them (`names`: page path -> what to call it, the longest
// first), the runner's options as the URL's parameters.
export function plainWords(line, names) {
  let text = line.replace(/^lanterns: /, '');
  for (const [path, name] of names) text = text.split(path).join(name);
  const part = /^(opening|lenses|vectors|strokes|closing): (.*)$/.exec(text);
  if (part) return `The ${part[1]} part stopped: ${part[2]}`;
  if (text.startsWith('machine fault: ')) return `The show stopped on a fault: ${text.slice(15)}`;
  const program = /^unknown program (.*) \(the programs: (.*)\)$/.exec(text);
  if (program) return `program=${program[1]}: there is no such part; the parts are ${program[2]}`;
  // "--music music=x.xm: ..." where the name says the parameter already.
  return text.replace(/^--[a-z-]+ (?=[a-z-]+=)/, '').replace(/^--([a-z-]+)[: ]/, (match, option) => `${option}: `);
}
