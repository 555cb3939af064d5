// The bundled tune and the sample data, made in the browser by the same C++
// as the build's (lanterns-makers.wasm) while the page loads, by a few
// workers at once: the tune in its parts (its head and each instrument), the
// picture in bands of rows and then as a whole, the stroke script. They are
// kept in the browser's cache for the next visit of the same build.
import { stats } from './stats.js';

const kCacheName = 'lanterns-made';
const kPaths = { tune: '/tune/lanterns-tune.xm', picture: '/sample/LANTERNS.05H', script: '/sample/LANTERNS.04H' };
const kPictureBands = 4;

// Workers that take jobs in the order given, each as soon as it is free.
class WorkerPool {
  constructor(module, size) {
    this.queue = [];
    this.waiting = new Map();  // id -> { resolve, reject }
    this.nextId = 0;
    this.workers = Array.from({ length: size }, () => new Worker('makers-worker.js'));
    this.sizes = Promise.all(this.workers.map((worker) => new Promise((resolve, reject) => {
      worker.onmessage = ({ data }) => {
        if (data.error) { reject(new Error(data.error)); return; }
        worker.onmessage = (event) => this.done(worker, event.data);
        this.take(worker);
        resolve(data);
      };
      worker.onerror = (event) => reject(new Error(event.message));
      worker.postMessage({ module });
    }))).then((all) => all[0]);
    this.idle = [];
  }
  run(job) {
    return new Promise((resolve, reject) => {
      this.queue.push({ id: this.nextId++, job, resolve, reject });
      const worker = this.idle.pop();
      if (worker) this.take(worker);
    });
  }
  take(worker) {
    const next = this.queue.shift();
    if (!next) { this.idle.push(worker); return; }
    this.waiting.set(next.id, next);
    worker.postMessage({ id: next.id, job: next.job });
  }
  done(worker, { id, bytes, error }) {
    const job = this.waiting.get(id);
    this.waiting.delete(id);
    if (error) job.reject(new Error(error)); else job.resolve(bytes);
    this.take(worker);
  }
  close() { for (const worker of this.workers) worker.terminate(); }
}

function joined(parts) {
  const bytes = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  let at = 0;
  for (const part of parts) { bytes.set(part, at); at += part.length; }
  return bytes;
}

async function make(module) {
  const pool = new WorkerPool(module, Math.max(2, Math.min(navigator.hardwareConcurrency || 4, 8)));
  try {
    const { tuneParts, pictureRows } = await pool.sizes;
    // Longest first: the first two instruments (the pads), the picture's
    // bands, then the rest.
    const tune = [];
    for (const part of [1, 2]) tune[part] = pool.run({ kind: 'tune', part });
    const band = Math.ceil(pictureRows / kPictureBands);
    const bands = [];
    for (let first = 0; first < pictureRows; first += band) {
      bands.push(pool.run({ kind: 'rows', first, count: Math.min(band, pictureRows - first) }));
    }
    for (let part = 0; part < tuneParts; ++part) if (!tune[part]) tune[part] = pool.run({ kind: 'tune', part });
    const script = pool.run({ kind: 'script' });
    const picture = Promise.all(bands).then((rows) => pool.run({ kind: 'picture', rows: joined(rows) }));
    return {
      tune: joined(await Promise.all(tune)),
      picture: await picture,
      script: await script,
    };
  } finally {
    pool.close();
  }
}

// The made files of build `build`, from the cache where they are all there.
async function cached(build) {
  if (!self.caches) return null;
  try {
    const cache = await caches.open(kCacheName);
    const made = {};
    for (const [name, path] of Object.entries(kPaths)) {
      const response = await cache.match(`made${path}?build=${build}`);
      if (!response) return null;
      made[name] = new Uint8Array(await response.arrayBuffer());
    }
    return made;
  } catch {
    return null;
  }
}

async function keep(build, made) {
  if (!self.caches) return;
  try {
    const cache = await caches.open(kCacheName);
    for (const key of await cache.keys()) if (!key.url.endsWith(`?build=${build}`)) await cache.delete(key);
    await Promise.all(Object.entries(kPaths).map(([name, path]) =>
      cache.put(`made${path}?build=${build}`, new Response(made[name]))));
  } catch {
    // Not kept: the next visit makes them again.
  }
}

// Resolves to [{ path, bytes }] for the page's file system. `fetchWasm()`
// fetches the makers' module, where the files are not in the cache.
export async function makeBundledFiles(build, fetchWasm) {
  const started = performance.now();
  let made = await cached(build);
  if (!made) {
    made = await make(await WebAssembly.compileStreaming(fetchWasm()));
    keep(build, made);
  }
  stats.makingMs = performance.now() - started;
  return Object.entries(kPaths).map(([name, path]) => ({ path, bytes: made[name] }));
}
