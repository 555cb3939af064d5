// What a run reads: the person's own files (dropped or picked), the data
// URL's, the bundled sample, the module; and the words of the run's command
// line, from the URL's parameters.
export const ownFiles = { data: new Map(), music: null };

function writeFile(FS, path, bytes) {
  FS.writeFile(path, new Uint8Array(bytes));
}

async function fetchBytes(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: ${response.status} ${response.statusText}`);
  return response.arrayBuffer();
}

function folderUrl(text) {
  const url = new URL(text, location.href);
  if (!url.pathname.endsWith('/')) url.pathname += '/';
  return url;
}

// Fills /data (the person's own files, and the data URL's) and the module;
// /sample holds the bundled sample, made when the page loaded. Returns the
// words of the run's command line. As `--data` to the runner, a data URL is
// taken as it is: a file it lacks is lacking, and the part that reads it stops with "Cannot open file".
export async function prepareRun(FS, params, say) {
  for (const folder of ['/data', '/music']) {
    if (!FS.analyzePath(folder).exists) FS.mkdir(folder);
    for (const name of FS.readdir(folder)) if (name !== '.' && name !== '..') FS.unlink(`${folder}/${name}`);
  }
  const names = ['LANTERNS.05H', 'LANTERNS.04H'];
  const dataNamed = params.has('data');
  if (dataNamed) {
    const base = folderUrl(params.get('data'));
    const lacking = [];
    await Promise.all(names.map(async (name) => {
      try { writeFile(FS, `/data/${name}`, await fetchBytes(new URL(name, base))); } catch (error) {
        lacking.push(error.message);
      }
    }));
    if (lacking.length > 0) say(`data: ${lacking.sort().join('; ')}`);
  }
  for (const [name, bytes] of ownFiles.data) writeFile(FS, `/data/${name}`, bytes);
  let musicPath = null;
  if (ownFiles.music) {
    musicPath = `/music/${ownFiles.music.name}`;
    writeFile(FS, musicPath, ownFiles.music.bytes);
  } else if (params.has('music')) {
    const url = new URL(params.get('music'), location.href);
    musicPath = '/music/' + (decodeURIComponent(url.pathname.split('/').pop()) || 'module');
    writeFile(FS, musicPath, await fetchBytes(url));
  }
  const words = params.has('program') ? ['run', params.get('program')] : ['show'];
  if (dataNamed) words.push('--data', '/data');
  if (musicPath) words.push('--music', musicPath);
  for (const seconds of params.getAll('key-at')) words.push('--key-at', seconds);
  if (params.has('no-player')) words.push('--no-player');
  return words;
}

// Own files: the two data files by name (DOS names match without regard to
// case), anything else as the module to play. Returns what the run now
// plays with, in words.
export async function takeFiles(files) {
  for (const file of files) {
    const name = file.name.toUpperCase();
    const bytes = await file.arrayBuffer();
    if (name === 'LANTERNS.05H' || name === 'LANTERNS.04H') ownFiles.data.set(name, bytes);
    else ownFiles.music = { name: file.name.replace(/[^A-Za-z0-9._-]/g, '_'), bytes };
  }
  return [...ownFiles.data.keys(), ownFiles.music ? ownFiles.music.name : null].filter(Boolean).join(', ');
}
