// What the page says, in the visitor's terms: sizes, files refused, and the
// runner's lines with the page's own paths and options put as the visitor
// gave them. Pure, so that node tests it without a browser.

export function inBytes(count) {
  if (count >= 1 << 20) return `${+(count / (1 << 20)).toFixed(1)} MiB`;
  return `${count.toLocaleString('en')} bytes`;
}

// Why no kind takes the file `name` of `size` bytes. `facts`: { pictureFile,
// scriptFile, pictureBytes, scriptBytes }, the data files' names and sizes.
export function refusal(name, size, facts) {
  const upper = name.toUpperCase();
  if (upper === facts.pictureFile) return `${name}: ${inBytes(size)}; a picture file has ${inBytes(facts.pictureBytes)}`;
  if (upper === facts.scriptFile) return `${name}: ${inBytes(size)}; a stroke script has ${inBytes(facts.scriptBytes)}`;
  return `${name}: not an image, a module, a picture file (${inBytes(facts.pictureBytes)}) or a stroke ` +
    `script (${inBytes(facts.scriptBytes)}), so the show leaves it aside`;
}

// The link that saves the picture file made from the visitor's photo.
export const kSavePicture = 'Save your picture for the show';

// The words of an image refused for its size ("big.png: 20000x100 pixels,
// larger than an image that is read (16384 a side, 60 megapixels in all)",
// as the native tools say it) as a visitor thinks of it; other words as
// they are.
export function imageWords(text) {
  const size = /^(.*): (\d+x\d+) pixels, larger than an image that is read \((\d+) a side, (\d+) megapixels in all\)$/
    .exec(text);
  if (!size) return text;
  return `${size[1]}: that image is too big (${size[2]} pixels; the show takes at most ${size[3]} pixels a side, ` +
    `${size[4]} megapixels in all)`;
}

// A file larger than its kind (`what`: "an image") can be.
export function tooLarge(name, size, what, limitBytes) {
  return `${name}: ${inBytes(size)}, larger than ${what} the page takes (${inBytes(limitBytes)})`;
}

// `text` with the page's folders and files as the visitor gave them
// (`names`: page path -> what to call it, the longest first).
export function named(text, names) {
  for (const [path, name] of names) text = text.split(path).join(name);
  return text;
}

// The runner's options as the URL's parameters: "--music music=x.xm: ..."
// where the name says the parameter already, "--key-at: ..." as "key-at: ...".
function asParameters(text) {
  return text.replace(/^--[a-z-]+ (?=[a-z-]+=)/, '').replace(/^--([a-z-]+):? /, (match, option) => `${option}: `);
}

// What went wrong in a run (`failure`: { kind, program, detail, cause }, as
// the module says it, page_outcome.h), in the visitor's terms. `run`:
// { names, programs, program }: what the visitor calls the page's paths,
// the show's programs, and the one the visitor asked for (or null).
export function failureWords(failure, { names, programs, program }) {
  const { kind, detail, cause } = failure;
  if (kind === 'part') return `The ${failure.program} part stopped: ${named(detail, names)}${cause ? ` (${named(cause, names)})` : ''}`;
  if (kind === 'fault') return `The show stopped on a fault: ${named(detail, names)}`;
  if (kind === 'words' && program !== null && !programs.includes(program)) {
    return `program=${program}: there is no such part; the parts are ${programs.join(', ')}`;
  }
  return asParameters(named(detail, names));
}
