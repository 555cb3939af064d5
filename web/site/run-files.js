// What a run reads: the person's own files (dropped or picked), the URL's
// (data, music, picture), the bundled sample; and the words of the run's
// command line, from the URL's parameters.
//
// A file is taken for what its content is, by the table of kinds below: the
// first kind that knows it takes it, and a file beyond what its kind can be
// is refused before it is read. A file no kind takes is refused in words,
// and what was there stays: a bad file never sticks.
import { clipKind } from './clip-script.js';
import { makePictureFile } from './picture-maker.js';
import { offerMade } from './made-files.js';
import { plainWords } from './messages.js';
import { textAt, withBytes, withStrings } from './module-memory.js';
import { callWithWords } from './module-words.js';

const kPictureName = 'LANTERNS.05H';
const kScriptName = 'LANTERNS.04H';
// The page holds a whole module or image in memory, twice while it is read.
const kModuleLimitBytes = 64 << 20;
const kImageLimitBytes = 64 << 20;

function inBytes(count) {
  if (count >= 1 << 20) return `${+(count / (1 << 20)).toFixed(1)} MiB`;
  return `${count.toLocaleString('en')} bytes`;
}

// What the show's module says of the data files and modules.
function facts(lanterns) {
  const bytesOf = (name) => withStrings(lanterns, [name], (text) => lanterns._lanterns_data_file_bytes(text));
  return { pictureBytes: bytesOf(kPictureName), scriptBytes: bytesOf(kScriptName),
           moduleHeaderBytes: lanterns._lanterns_module_header_bytes() };
}

function startsWith(head, bytes, at = 0) {
  return bytes.every((byte, i) => head[at + i] === (typeof byte === 'string' ? byte.charCodeAt(0) : byte));
}

// The image formats browsers decode, by their first bytes.
function isImage(head) {
  const ascii = (text) => [...text];
  if (startsWith(head, [0xFF, 0xD8, 0xFF]) || startsWith(head, [0x89, ...ascii('PNG\r\n\x1A\n')])) return true;
  if (startsWith(head, ascii('GIF87a')) || startsWith(head, ascii('GIF89a'))) return true;
  if (startsWith(head, ascii('RIFF')) && startsWith(head, ascii('WEBP'), 8)) return true;
  // AVIF: an ISO file-type box naming the AVIF brand among its brands.
  if (!startsWith(head, ascii('ftyp'), 4)) return false;
  const boxEnd = Math.min(head.length, new DataView(head.buffer, head.byteOffset).getUint32(0));
  for (let at = 8; at + 4 <= boxEnd; at += 4) {
    if (startsWith(head, ascii('avif'), at) || startsWith(head, ascii('avis'), at)) return true;
  }
  return false;
}

// A data file the programs read, known by its exact size.
function dataFileKind(what, fileName, bytesOf) {
  return {
    what,
    matches: (head, size, known) => size === bytesOf(known),
    limitBytes: bytesOf,
    async take(bytes, name) {
      ownFiles.data.set(fileName, bytes);
      ownFiles.names.set(fileName, name);
      return `${name}: taken as ${what.replace(/^a /, 'the ')}`;
    },
  };
}

// The person's files, as the runs take them; `names` says what the visitor
// calls each (for messages).
export const ownFiles = { data: new Map(), music: null, names: new Map() };

// Images become the picture file.
const imageKind = {
  what: 'an image',
  matches: (head) => isImage(head),
  limitBytes: () => kImageLimitBytes,
  async take(bytes, name, lanterns, known) {
    const picture = await makePictureFile(lanterns, new Blob([bytes]), name, known.pictureBytes);
    ownFiles.data.set(kPictureName, picture);
    ownFiles.names.set(kPictureName, `the picture made from ${name}`);
    offerMade(kPictureName, picture, name);
    return `${name}: the lenses and the roller show it now (as ${kPictureName}, which you can save)`;
  },
};

// The kinds of file the page takes. `matches(head, size, facts, lanterns)`
// looks at the first bytes; `limitBytes(facts)` is the most a file of the
// kind can be; `take(bytes, name, lanterns, facts)` takes it (or throws an
// Error in words) and returns what became of it, in words.
export const fileKinds = [
  clipKind(imageKind, ownFiles),
  imageKind,
  dataFileKind('a picture file', kPictureName, (known) => known.pictureBytes),
  dataFileKind('a stroke script', kScriptName, (known) => known.scriptBytes),
  {
    what: 'a module',
    matches: (head, size, known, lanterns) =>
      withBytes(lanterns, head, (pointer, length) => lanterns._lanterns_may_be_module(pointer, length, size)) === 1,
    limitBytes: () => kModuleLimitBytes,
    async take(bytes, name, lanterns) {
      const problem = withBytes(lanterns, bytes, (pointer, length) => withStrings(lanterns, [name],
        (text) => textAt(lanterns, lanterns._lanterns_module_problem(pointer, length, text))));
      if (problem) throw new Error(problem);
      ownFiles.music = { path: `/music/${name.replace(/[^A-Za-z0-9._-]/g, '_')}`, bytes };
      ownFiles.names.set('music', name);
      return `${name}: the music now`;
    },
  },
];

function kindOf(head, size, known, lanterns) {
  return fileKinds.find((kind) => kind.matches(head, size, known, lanterns)) || null;
}

// Why nothing takes a file: in words naming it.
function refusal(name, size, known) {
  const upper = name.toUpperCase();
  if (upper === kPictureName) return `${name}: ${inBytes(size)}; a picture file has ${inBytes(known.pictureBytes)}`;
  if (upper === kScriptName) return `${name}: ${inBytes(size)}; a stroke script has ${inBytes(known.scriptBytes)}`;
  return `${name}: not an image, a module, a picture file (${inBytes(known.pictureBytes)}) or a stroke ` +
    `script (${inBytes(known.scriptBytes)}), so the show leaves it aside`;
}

// Takes each of `files` for what it is, saying aloud what became of each;
// returns how many were taken.
export async function takeFiles(lanterns, files, messages) {
  const known = facts(lanterns);
  let taken = 0;
  for (const file of files) {
    const head = new Uint8Array(await file.slice(0, known.moduleHeaderBytes).arrayBuffer());
    const kind = kindOf(head, file.size, known, lanterns);
    try {
      if (!kind) throw new Error(refusal(file.name, file.size, known));
      const limit = kind.limitBytes(known);
      if (file.size > limit) {
        throw new Error(`${file.name}: ${inBytes(file.size)}, larger than ${kind.what} the page takes (${inBytes(limit)})`);
      }
      messages.note(await kind.take(new Uint8Array(await file.arrayBuffer()), file.name, lanterns, known));
      taken += 1;
    } catch (error) {
      messages.add(error.message);
    }
  }
  return taken;
}

// The bytes at `url`, at most `limitBytes` of them: a response that says it
// is longer is refused before it is read, and one that turns out longer is
// stopped at the limit. Throws an Error whose words follow the name of what
// was fetched ("could not be fetched (404 Not Found)").
async function fetchLimited(url, limitBytes, what) {
  const tooLarge = (size) => new Error(`is ${size}, larger than ${what} can be (${inBytes(limitBytes)})`);
  let response;
  try {
    response = await fetch(url);
  } catch (error) {
    throw new Error(`could not be fetched (${error.message})`);
  }
  if (!response.ok) throw new Error(`could not be fetched (${response.status} ${response.statusText})`.replace(' )', ')'));
  const length = Number(response.headers.get('Content-Length'));
  if (length > limitBytes) {
    response.body?.cancel();
    throw tooLarge(inBytes(length));
  }
  const reader = response.body.getReader();
  const chunks = [];
  let total = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    total += value.length;
    if (total > limitBytes) {
      reader.cancel();
      throw tooLarge(`more than ${inBytes(limitBytes)}`);
    }
    chunks.push(value);
  }
  const bytes = new Uint8Array(total);
  let at = 0;
  for (const chunk of chunks) { bytes.set(chunk, at); at += chunk.length; }
  return bytes;
}

function folderUrl(text) {
  const url = new URL(text, location.href);
  if (!url.pathname.endsWith('/')) url.pathname += '/';
  return url;
}

// What the URL's parameters bring, fetched once for the page's life:
// { data, picture, music, problems, names }. Each parameter is named
// in words as the visitor gave it ("data=mine/").
async function fetchUrlFiles(lanterns, params, check) {
  const known = facts(lanterns);
  const got = { data: new Map(), picture: null, music: null, problems: [], names: new Map() };
  const given = (name) => `${name}=${params.get(name)}`;
  const dataFiles = [[kPictureName, known.pictureBytes, 'a picture file'], [kScriptName, known.scriptBytes, 'a stroke script']];
  const jobs = [];
  if (params.has('data')) {
    // As `--data` to the runner, a data URL is taken as it is: a file it
    // lacks is lacking, and the part that reads it stops with "Cannot open file".
    const base = folderUrl(params.get('data'));
    got.names.set('/data', given('data'));
    jobs.push(...dataFiles.map(async ([name, bytes, what]) => {
      got.names.set(`/data/${name}`, `${name} of ${given('data')}`);
      try {
        got.data.set(name, await fetchLimited(new URL(name, base), bytes, what));
      } catch (error) {
        got.problems.push(`${given('data')}: ${name} ${error.message}`);
      }
    }));
  }
  if (params.has('picture')) {
    const url = new URL(params.get('picture'), location.href);
    got.names.set(`/data/${kPictureName}`, `the picture made from ${given('picture')}`);
    jobs.push((async () => {
      try {
        const bytes = await fetchLimited(url, kImageLimitBytes, 'an image');
        got.picture = await makePictureFile(lanterns, new Blob([bytes]), given('picture'), known.pictureBytes);
        offerMade(kPictureName, got.picture, given('picture'));
      } catch (error) {
        const words = error.message.startsWith(given('picture')) ? error.message : `${given('picture')} ${error.message}`;
        got.problems.push(`${words}; the show plays with its own picture`);
      }
    })());
  }
  if (params.has('music')) {
    const url = new URL(params.get('music'), location.href);
    const path = '/music/' + (decodeURIComponent(url.pathname.split('/').pop()).replace(/[^A-Za-z0-9._-]/g, '_') || 'module');
    got.names.set(path, given('music'));
    jobs.push((async () => {
      try {
        const bytes = await fetchLimited(url, kModuleLimitBytes, 'a module');
        const problem = check ? '' : withBytes(lanterns, bytes, (pointer, length) => withStrings(lanterns, [given('music')],
          (text) => textAt(lanterns, lanterns._lanterns_module_problem(pointer, length, text))));
        if (problem) throw new Error(problem);
        got.music = { path, bytes };
      } catch (error) {
        const words = error.message.startsWith(given('music')) ? error.message : `${given('music')} ${error.message}`;
        // Check mode plays the runner's words as they are: the runner finds
        // no module there and says so.
        if (check) got.music = { path, bytes: null };
        got.problems.push(`${words}${check ? '' : '; the show plays its own tune'}`);
      }
    })());
  }
  await Promise.all(jobs);
  got.problems.sort();
  return got;
}

let urlFiles = null;

// /sample holds the bundled sample, made when the page loaded.
function emptyFolders(FS) {
  for (const folder of ['/data', '/music']) {
    if (!FS.analyzePath(folder).exists) FS.mkdir(folder);
    for (const name of FS.readdir(folder)) if (name !== '.' && name !== '..') FS.unlink(`${folder}/${name}`);
  }
}

// The runner's words from the URL's parameters. Live, a bad optional
// parameter is said and left out, and the show plays; check mode passes
// them as they are, as the runner would get them.
async function runWords(lanterns, params, check, problems) {
  const wordsProblem = async (words) =>
    textAt(lanterns, await callWithWords(lanterns, 'lanterns_words_problem', words, [], []));
  const words = params.has('program') ? ['run', params.get('program')] : ['show'];
  for (const seconds of params.getAll('key-at')) {
    const problem = check ? '' : await wordsProblem(['show', '--key-at', seconds]);
    if (problem) problems.push(`key-at=${seconds}: not a time in seconds, so no key is pressed for it`);
    else words.push('--key-at', seconds);
  }
  if (params.has('no-player')) words.push('--no-player');
  return { words, problem: check ? '' : await wordsProblem(words) };
}

// Fills /data (the person's own files, and the data URL's) and /music;
// returns { words, names, problems } with the
// words of the run's command line, what the visitor calls the page's paths
// (the longest first), and what went wrong, in words. Throws an Error in
// words when the show cannot play at all (with the runner's line for it).
export async function prepareRun(lanterns, params, { check }) {
  urlFiles ??= fetchUrlFiles(lanterns, params, check);
  const got = await urlFiles;
  const FS = lanterns.FS;
  emptyFolders(FS);
  const write = (path, bytes) => { if (bytes) FS.writeFile(path, bytes); };
  for (const [name, bytes] of got.data) write(`/data/${name}`, bytes);
  if (got.picture) write(`/data/${kPictureName}`, got.picture);
  for (const [name, bytes] of ownFiles.data) write(`/data/${name}`, bytes);
  const music = ownFiles.music || got.music;
  if (music) write(music.path, music.bytes);
  const problems = [...got.problems];
  const { words, problem } = await runWords(lanterns, params, check, problems);
  if (params.has('data')) words.push('--data', '/data');
  if (music) words.push('--music', music.path);
  const names = new Map([['/data', 'your files'], ...got.names]);
  for (const [name, shown] of ownFiles.names) names.set(name === 'music' ? ownFiles.music.path : `/data/${name}`, shown);
  for (const name of [kPictureName, kScriptName]) names.set(`/sample/${name}`, `the sample's ${name}`);
  const ordered = new Map([...names].sort((a, b) => b[0].length - a[0].length));
  if (problem) throw Object.assign(new Error(plainWords(problem, ordered)), { runnerLine: `lanterns: ${problem}` });
  return { words, names: ordered, problems };
}
