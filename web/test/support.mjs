// What the browser tests share: the built site on a local server, headless
// Chromium, the native runner, and reading its PNG frames.
import { execFile } from 'node:child_process';
import { createReadStream, existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import zlib from 'node:zlib';
import { after, before } from 'node:test';
import puppeteer from 'puppeteer-core';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..', '..');
export const siteDir = path.resolve(process.env.LANTERNS_SITE || path.join(root, 'build/web/site'));
export const nativeRunner = path.resolve(
  process.env.LANTERNS_RUNNER || path.join(root, 'build/release/bin/lanterns'));

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
                '.wasm': 'application/wasm', '.png': 'image/png', '.webmanifest': 'application/manifest+json',
                '.json': 'application/json' };

// The precompressed file beside `target` that the request accepts, if any.
function precompressed(request, target) {
  const accepted = request.headers['accept-encoding'] || '';
  for (const [encoding, suffix] of [['br', '.br'], ['gzip', '.gz']]) {
    if (accepted.includes(encoding) && existsSync(target + suffix)) return { encoding, file: target + suffix };
  }
  return null;
}

// A plain static server of `folder` on 127.0.0.1, as any web host would be,
// serving a file's .br or .gz beside it where the browser takes one; `extra`
// maps further paths ("/mine/LANTERNS.05H") to their bytes, or to a function
// that answers the request itself.
export async function serve(folder = siteDir, extra = {}) {
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    const answer = extra[url.pathname];
    if (typeof answer === 'function') {
      answer(request, response);
      return;
    }
    if (answer) {
      response.writeHead(200, { 'Content-Type': 'application/octet-stream' }).end(answer);
      return;
    }
    const file = path.join(folder, path.normalize(decodeURIComponent(url.pathname)));
    const target = file.endsWith(path.sep) ? path.join(file, 'index.html') : file;
    if (!target.startsWith(folder) || !existsSync(target)) {
      response.writeHead(404).end('not found');
      return;
    }
    const headers = { 'Content-Type': types[path.extname(target)] || 'application/octet-stream',
                      'Cache-Control': 'no-cache', Vary: 'Accept-Encoding' };
    const packed = precompressed(request, target);
    if (packed) headers['Content-Encoding'] = packed.encoding;
    response.writeHead(200, headers);
    createReadStream(packed ? packed.file : target).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}/`,
           close: () => { server.close(); server.closeAllConnections(); } };
}

export const insecureHost = 'lanterns.test';

export async function launch() {
  const profile = mkdtempSync(path.join(os.tmpdir(), 'lanterns-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                `--user-data-dir=${profile}`, '--autoplay-policy=user-gesture-required',
                // A name for this machine that is not a secure context, as a
                // plain http server elsewhere is not.
                `--host-resolver-rules=MAP ${insecureHost} 127.0.0.1`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: process.env.LANTERNS_CHROMIUM || '/usr/bin/chromium',
    headless: true, args, defaultViewport: null, protocolTimeout: 600000,
  });
  const close = browser.close.bind(browser);
  browser.close = async () => { await close(); rmSync(profile, { recursive: true, force: true }); };
  return browser;
}

const run = promisify(execFile);

// The native runner's digest lines and exit code for the same run, in the
// current folder `cwd`.
export async function nativeDigests(words, stderr = null, cwd = undefined) {
  const dir = mkdtempSync(path.join(os.tmpdir(), 'lanterns-digests-'));
  const file = path.join(dir, 'digests.txt');
  let exitCode = 0;
  try {
    const result = await run(nativeRunner, [...words, '--headless', '--mute', '--digests', file],
                             { maxBuffer: 1 << 24, cwd });
    if (stderr) stderr.text = result.stderr;
  } catch (error) {
    if (typeof error.code !== 'number') throw error;
    exitCode = error.code;
    if (stderr) stderr.text = error.stderr;
  }
  const digests = existsSync(file) ? readFileSync(file, 'utf8').split('\n').filter((line) => line !== '') : [];
  rmSync(dir, { recursive: true, force: true });
  return { exitCode, digests };
}

// The native frame dump of a run: refresh number -> PNG file.
export async function nativeFrames(words, dir) {
  await run(nativeRunner, [...words, '--headless', '--mute', '--frames', dir], { maxBuffer: 1 << 24 });
}

// Decodes an 8-bit PNG, palette or RGB, not interlaced, into RGBA bytes.
export function readPng(file) {
  const bytes = readFileSync(file);
  let offset = 8;
  let width = 0, height = 0, colourType = 0, palette = null;
  const data = [];
  while (offset < bytes.length) {
    const length = bytes.readUInt32BE(offset);
    const type = bytes.toString('latin1', offset + 4, offset + 8);
    const body = bytes.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0); height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error(`${file}: not an 8-bit plain PNG`);
      colourType = body[9];
    } else if (type === 'PLTE') palette = body;
    else if (type === 'IDAT') data.push(body);
    offset += 12 + length;
  }
  const channels = colourType === 3 ? 1 : colourType === 2 ? 3 : 0;
  if (channels === 0) throw new Error(`${file}: colour type ${colourType}`);
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? rows[y * stride + x - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
      let value = line[x];
      if (filter === 1) value += a;
      else if (filter === 2) value += b;
      else if (filter === 3) value += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        value += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      rows[y * stride + x] = value & 0xFF;
    }
  }
  const rgba = Buffer.alloc(width * height * 4);
  for (let i = 0; i < width * height; ++i) {
    for (let k = 0; k < 3; ++k) {
      rgba[i * 4 + k] = channels === 1 ? palette[rows[i] * 3 + k] : rows[i * 3 + k];
    }
    rgba[i * 4 + 3] = 255;
  }
  return { width, height, rgba };
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Waits until `condition` (a function run in the page, given `args`) holds;
// what it gave then.
export async function waitInPage(page, condition, timeout = 60000, ...args) {
  const held = await page.waitForFunction(condition, { timeout, polling: 50 }, ...args);
  return held.jsonValue();
}

// Drops `files` ({ name, bytes }) on the page at once, as from a file manager.
export async function dropFiles(page, files) {
  await page.evaluate((list) => {
    const transfer = new DataTransfer();
    for (const { name, bytes } of list) transfer.items.add(new File([new Uint8Array(bytes)], name));
    document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, files.map(({ name, bytes }) => ({ name, bytes: [...bytes] })));
}

// The messages the page shows, in words, and the runner's lines.
export async function pageMessages(page) {
  return page.evaluate(() => ({ shown: [...document.querySelectorAll('#messages li')].map((item) => item.textContent),
                                visible: !document.getElementById('messages').classList.contains('hidden'),
                                runner: window.lanternsMessages.runner.slice() }));
}

// The canvas as the page shows it and the refresh of its image, read in one
// go between two of the run's steps.
export async function readCanvas(page) {
  const shown = await page.evaluate(() => {
    const { width, height, pixels } = window.lanternsPicture.read();
    let text = '';
    for (let i = 0; i < pixels.length; i += 0x8000) text += String.fromCharCode(...pixels.subarray(i, i + 0x8000));
    return { refresh: window.lanternsStats.shownRefresh, renderer: window.lanternsStats.renderer, width, height,
             pixels: btoa(text) };
  });
  return { ...shown, pixels: Buffer.from(shown.pixels, 'base64') };
}

// How far two RGBA pictures of one size are apart: the mean difference of
// their colour levels, and the share of pixels with a level more than 16 off.
export function pictureDistance(actual, expected) {
  if (actual.length !== expected.length) throw new Error(`${actual.length} bytes against ${expected.length}`);
  let sum = 0, far = 0;
  for (let i = 0; i < actual.length; i += 4) {
    let most = 0;
    for (let k = 0; k < 3; ++k) {
      const difference = Math.abs(actual[i + k] - expected[i + k]);
      sum += difference;
      most = Math.max(most, difference);
    }
    if (most > 16) far += 1;
  }
  const pixels = actual.length / 4;
  return { meanLevels: sum / (pixels * 3), farShare: far / pixels };
}

// Whether the page's picture is the native one as the page must show it:
// within a mean of 2 levels, at most 1% of the pixels more than 16 off.
export function assertCloseTo(actual, expected, what) {
  const { meanLevels, farShare } = pictureDistance(actual, expected);
  if (meanLevels > 2 || farShare > 0.01) {
    throw new Error(`${what}: mean ${meanLevels.toFixed(2)} levels off, ${(farShare * 100).toFixed(2)}% of pixels more than 16`);
  }
  return { meanLevels, farShare };
}

// For a suite: the site served (with `extra`) and a browser, from before
// its first test to after its last; { server, browser } once they are up.
export function siteInBrowser(extra = {}) {
  const context = {};
  before(async () => {
    context.server = await serve(undefined, extra);
    context.browser = await launch();
  });
  after(async () => {
    await context.browser?.close();
    context.server?.close();
  });
  return context;
}
