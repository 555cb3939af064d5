// The page's loading: the show's module, its makers and the build's list of
// files fetched at once, compiled while they arrive, and the bundled files
// made meanwhile; a progress bar of the bytes to come from the first paint.
import createLanterns from './lanterns.js';
import { makeBundledFiles } from './makers.js';
import { ShowModule } from './show-module.js';
import { stats } from './stats.js';

// Counts what arrives of each fetched file against the sizes build.json
// gives (the files as they are, whatever encoding they came in).
class Progress {
  constructor(bar) {
    this.bar = bar;
    this.expected = new Map();  // name -> bytes
    this.arrived = new Map();
  }
  expect(name, bytes) { this.expected.set(name, bytes); this.show(); }
  add(name, bytes) { this.arrived.set(name, (this.arrived.get(name) || 0) + bytes); this.show(); }
  show() {
    let total = 0, done = 0;
    for (const [name, bytes] of this.expected) {
      total += bytes;
      done += Math.min(bytes, this.arrived.get(name) || 0);
    }
    if (total === 0) return;
    this.bar.max = total;
    this.bar.value = done;
    stats.loadedBytes = done;
  }
}

// A fetch of `name` whose body counts into `progress` as it arrives.
async function fetchCounted(name, progress, build = null) {
  if (build) progress.expect(name, (await build).files[name] || 0);
  const response = await fetch(name);
  if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
  const reader = response.body.getReader();
  const counted = new ReadableStream({
    async pull(controller) {
      const { done, value } = await reader.read();
      if (done) { controller.close(); return; }
      progress.add(name, value.byteLength);
      controller.enqueue(value);
    },
  });
  return new Response(counted, { headers: response.headers });
}

// Compiles a module as it arrives; where the host does not say it is one
// (no application/wasm), once it has arrived.
export async function compileWasm(response) {
  const whole = response.clone();
  try {
    return await WebAssembly.compileStreaming(response);
  } catch {
    return WebAssembly.compile(await whole.arrayBuffer());
  }
}

// The build's name and its files' sizes.
async function buildOf() {
  const response = await fetch('build.json', { cache: 'no-cache' });
  if (!response.ok) throw new Error(`build.json: ${response.status} ${response.statusText}`);
  return response.json();
}

// Resolves to the show's module (a ShowModule), with the bundled files in its file system,
// once the show can start. `options`: the module's own (print, printErr).
export async function loadShow(bar, options) {
  const progress = new Progress(bar);
  const build = buildOf();
  const wasm = fetchCounted('lanterns.wasm', progress, build);
  const makers = build.then(({ build: name }) =>
    makeBundledFiles(name, () => fetchCounted('lanterns-makers.wasm', progress, build).then(compileWasm)));
  let failed = null;
  const failure = new Promise((resolve, reject) => { failed = reject; });
  const lanterns = createLanterns({
    ...options,
    instantiateWasm: (imports, done) => {
      wasm.then(compileWasm)
        .then((module) => WebAssembly.instantiate(module, imports).then((instance) => done(instance, module)))
        .catch(failed);
      return {};
    },
  });
  const [module, made] = await Promise.race([Promise.all([lanterns, makers]), failure]);
  const show = new ShowModule(module);
  // Where the player reads its bundled tune and the runs their sample data.
  const { folders, tuneFile, pictureFile, scriptFile } = show.facts();
  show.writeFile(`${folders.tune}/${tuneFile}`, made.tune);
  show.writeFile(`${folders.sample}/${pictureFile}`, made.picture);
  show.writeFile(`${folders.sample}/${scriptFile}`, made.script);
  bar.value = bar.max;
  return show;
}
