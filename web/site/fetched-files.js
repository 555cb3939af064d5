// The files the URL's parameters name (data, picture, music), fetched
// within their kinds' limits, once for the page's life.
import { musicPath } from './file-kinds.js';
import { offerMade } from './made-files.js';
import { makePictureFile } from './picture-maker.js';
import { inBytes, kSavePicture } from './visitor-words.js';

// The bytes at `url`, at most `limitBytes` of them: a response that says it
// is longer is refused before it is read, and one that turns out longer is
// stopped at the limit. Throws an Error whose words follow the name of what
// was fetched ("could not be fetched (404 Not Found)").
export async function fetchLimited(url, limitBytes, what) {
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

// An error's words after the parameter `given` names it, once.
function afterParameter(given, error) {
  return error.message.startsWith(given) ? error.message : `${given} ${error.message}`;
}

// What the URL's parameters bring: { data, picture, music, problems, names }.
// Each parameter is named in words as the visitor gave it ("data=mine/").
// `check`: check mode, which passes a module the player refuses to the run
// as it is, as the runner would get it.
export async function fetchUrlFiles(show, params, check) {
  const facts = show.facts();
  const { data: dataFolder } = facts.folders;
  const got = { data: new Map(), picture: null, music: null, problems: [], names: new Map() };
  const given = (name) => `${name}=${params.get(name)}`;
  const dataFiles = [[facts.pictureFile, facts.pictureBytes, 'a picture file'],
                     [facts.scriptFile, facts.scriptBytes, 'a stroke script']];
  const jobs = [];
  if (params.has('data')) {
    // As `--data` to the runner, a data URL is taken as it is: a file it
    // lacks is lacking, and the part that reads it stops with "Cannot open file".
    const base = folderUrl(params.get('data'));
    got.names.set(dataFolder, given('data'));
    jobs.push(...dataFiles.map(async ([name, bytes, what]) => {
      got.names.set(`${dataFolder}/${name}`, `${name} of ${given('data')}`);
      try {
        got.data.set(name, await fetchLimited(new URL(name, base), bytes, what));
      } catch (error) {
        got.problems.push(`${given('data')}: ${name} ${error.message}`);
      }
    }));
  }
  if (params.has('picture')) {
    const url = new URL(params.get('picture'), location.href);
    got.names.set(`${dataFolder}/${facts.pictureFile}`, `the picture made from ${given('picture')}`);
    jobs.push((async () => {
      try {
        const bytes = await fetchLimited(url, facts.limits.imageBytes, 'an image');
        got.picture = await makePictureFile(show, bytes, given('picture'), facts.pictureBytes);
        offerMade(facts.pictureFile, got.picture, given('picture'), kSavePicture);
      } catch (error) {
        got.problems.push(`${afterParameter(given('picture'), error)}; the show plays with its own picture`);
      }
    })());
  }
  if (params.has('music')) {
    const url = new URL(params.get('music'), location.href);
    const path = musicPath(facts, decodeURIComponent(url.pathname.split('/').pop()) || 'module');
    got.names.set(path, given('music'));
    jobs.push((async () => {
      try {
        const bytes = await fetchLimited(url, facts.limits.moduleBytes, 'a module');
        const problem = check ? '' : show.moduleProblem(bytes, given('music'));
        if (problem) throw new Error(problem);
        got.music = { path, bytes };
      } catch (error) {
        // Check mode plays the runner's words as they are: the runner finds
        // no module there and says so.
        if (check) got.music = { path, bytes: null };
        got.problems.push(`${afterParameter(given('music'), error)}${check ? '' : '; the show plays its own tune'}`);
      }
    })());
  }
  await Promise.all(jobs);
  got.problems.sort();
  return got;
}
