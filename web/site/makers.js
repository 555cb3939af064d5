// The bundled tune and the sample data, made in the browser by the same C++
// as the build's (lanterns-makers.wasm) while the page loads, by workers at
// once: the tune in its parts (its head, each instrument, and the voices of
// those that are sums of voices), the picture in bands of rows and then as a
// whole, the stroke script. They are kept in the browser's cache for the
// next visit of the same build.
import { stats } from './stats.js';

const kCacheName = 'lanterns-made';
// What is made, by name; where each goes is the show's module's to say.
const kMade = ['tune', 'picture', 'script'];
const kPictureBands = 8;

// Workers that take jobs in the order given, each as soon as it is free.
// `sizes`: what the first worker ready says of the work.
class WorkerPool {
  constructor(module, size) {
    this.queue = [];
    this.waiting = new Map();  // id -> the job a worker is at
    this.nextId = 0;
    this.idle = [];
    this.workers = Array.from({ length: size }, () => new Worker('makers-worker.js'));
    this.sizes = Promise.race(this.workers.map((worker) => new Promise((resolve, reject) => {
      worker.onmessage = ({ data }) => {
        if (data.error) { reject(new Error(data.error)); return; }
        worker.onmessage = (event) => this.done(worker, event.data);
        this.take(worker);
        resolve(data);
      };
      // A worker that fails outside a job fails the work it has.
      worker.onerror = (event) => {
        const error = new Error(event.message);
        reject(error);
        for (const [id, job] of this.waiting) if (job.worker === worker) { this.waiting.delete(id); job.reject(error); }
      };
      worker.postMessage({ module });
    })));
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
    next.worker = worker;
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
  const pool = new WorkerPool(module, Math.max(2, Math.min(navigator.hardwareConcurrency || 4, 16)));
  try {
    const { tuneVoices, pictureRows } = await pool.sizes;
    // The picture's bands first (the picture waits for all of them), then
    // the tune's parts and voices.
    const band = Math.ceil(pictureRows / kPictureBands);
    const bands = [];
    for (let first = 0; first < pictureRows; first += band) {
      bands.push(pool.run({ kind: 'rows', first, count: Math.min(band, pictureRows - first) }));
    }
    const picture = Promise.all(bands).then((rows) => pool.run({ kind: 'picture', rows: joined(rows) }));
    const tune = tuneVoices.map((voices, part) => {
      if (voices === 1) return pool.run({ kind: 'tune', part });
      const signals = Array.from({ length: voices }, (_, voice) => pool.run({ kind: 'voice', part, voice }));
      return Promise.all(signals).then((all) => pool.run({ kind: 'voiced', part, voices: joined(all) }));
    });
    const script = pool.run({ kind: 'script' });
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
    for (const name of kMade) {
      const response = await cache.match(`made/${name}?build=${build}`);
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
    await Promise.all(kMade.map((name) => cache.put(`made/${name}?build=${build}`, new Response(made[name]))));
  } catch {
    // Not kept: the next visit makes them again.
  }
}

// Resolves to { tune, picture, script }, each its bytes. `compiled()`
// fetches and compiles the makers' module, where the files are not in the
// cache.
export async function makeBundledFiles(build, compiled) {
  const started = performance.now();
  let made = await cached(build);
  if (!made) {
    made = await make(await compiled());
    keep(build, made);
  }
  stats.makingMs = performance.now() - started;
  return made;
}
