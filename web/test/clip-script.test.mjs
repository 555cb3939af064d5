// A dropped animated GIF or clip becomes the stroke script in the page, in
// a worker: byte for byte what `lanterns script make` makes of it, for GIFs
// (shorter than the pass, longer than it, at frame rates whose times are
// not whole hundredths, and GIFs written by hand whose delays are 0 or
// missing, whose images restore what was before them or make up a picture
// in parts), for an H.264 clip (as stored, and turned a quarter as a phone
// turns it) and a VP9 clip; in Firefox and WebKit too, where they hand
// over the decoded planes. A long 1080p clip is read faster than it plays,
// the page's thread never busy for long; a broken clip is said.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { execFile } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';
import { engines, waitFor } from './engines.mjs';
import { gifBytes, square } from './gif-writer.mjs';
import { dropFiles, launch, nativeFrames, nativeRunner, pageMessages, readCanvas, readPng, serve,
         waitInPage } from './support.mjs';

const run = promisify(execFile);
const digest = (bytes) => createHash('sha1').update(bytes).digest('hex');
const sampleFolder = path.join(path.dirname(nativeRunner), 'data');

// A clip made by ffmpeg from a filter graph.
async function clip(dir, name, graph, args = []) {
  const file = path.join(dir, name);
  await run('ffmpeg', ['-v', 'error', '-y', '-f', 'lavfi', '-i', graph, ...args, file]);
  return file;
}

// A white square moving on black, `seconds` long at `rate` frames a second.
const movingSquare = (seconds, rate) => `color=black:s=160x120:r=${rate}:d=${seconds}[back];` +
  `color=white:s=40x40:r=${rate}[square];[back][square]overlay=x='mod(t*60,120)':y='40+20*sin(t*3)':shortest=1`;

// GIFs that show the frame rule: 80x60, black, white, red and grey.
const kTable = [[0, 0, 0], [255, 255, 255], [255, 0, 0], [128, 128, 128]];
function ruleGifs(dir) {
  const full = (indices, more) => ({ width: 80, height: 60, indices, ...more });
  const moving = (count, more) => Array.from({ length: count }, (_, i) => full(square(80, 60, 5 * i, 20, 16, 1), more));
  const gifs = {
    'zero-delays.gif': gifBytes(80, 60, kTable, moving(14, { delay: 0 })),
    'missing-delays.gif': gifBytes(80, 60, kTable, moving(14, {})),
    'restore-previous.gif': gifBytes(80, 60, kTable, [
      full(square(80, 60, 30, 10, 30, 2, 3), { delay: 20 }),
      ...Array.from({ length: 12 }, (_, i) => ({ left: 6 * i, top: 40, width: 10, height: 10,
                                                 indices: Array(100).fill(1), delay: 6, disposal: 3 })),
    ]),
    'cleared-parts.gif': gifBytes(80, 60, kTable, Array.from({ length: 10 }, (_, i) => [
      { width: 80, height: 30, indices: square(80, 30, 7 * i, 5, 12, 1 + (i % 3), 0), delay: 0 },
      { top: 30, width: 80, height: 30, indices: square(80, 30, 70 - 7 * i, 5, 12, 2, 0), delay: 8,
        disposal: i % 2 ? 2 : 1, transparent: 0 },
    ]).flat()),
  };
  return Object.entries(gifs).map(([name, bytes]) => {
    const file = path.join(dir, name);
    writeFileSync(file, bytes);
    return file;
  });
}

// Clips whose decoding is exact: H.264 (with B-frames, scaled down from
// 720p) and VP9, each shorter than the pass.
// The H.264 clip again, stored with a quarter turn to show it by, as a
// phone stores it.
async function exactClips(dir) {
  const h264 = await clip(dir, 'h264.mp4', 'testsrc2=s=1280x720:r=30:d=3', ['-c:v', 'libx264', '-pix_fmt', 'yuv420p']);
  // The track header's matrix {0 1 0 / -1 0 0 / height 0 1}: a quarter
  // turn clockwise, moved back to the origin.
  const turned = path.join(dir, 'turned.mp4');
  const bytes = readFileSync(h264);
  const matrix = bytes.indexOf('tkhd') + 44;
  [0, 1 << 16, 0, -(1 << 16), 0, 0, 720 << 16, 0, 1 << 30].forEach((entry, i) => bytes.writeInt32BE(entry, matrix + 4 * i));
  writeFileSync(turned, bytes);
  return [
    h264,
    turned,
    await clip(dir, 'vp9.webm', movingSquare(2.5, 24), ['-c:v', 'libvpx-vp9', '-pix_fmt', 'yuv420p', '-b:v', '1M']),
  ];
}

async function nativeScript(file) {
  const out = `${file}.04H`;
  await run(nativeRunner, ['script', 'make', file, out]);
  return readFileSync(out);
}

describe('stroke script from a clip', () => {
  let server, browser, scratch;
  // Files the server gives besides the site, by path.
  const served = {};
  before(async () => {
    scratch = mkdtempSync(path.join(os.tmpdir(), 'lanterns-clip-'));
    server = await serve(undefined, served);
    browser = await launch();
  });
  after(async () => {
    await browser?.close();
    server?.close();
    rmSync(scratch, { recursive: true, force: true });
  });

  async function open(query) {
    const page = await browser.newPage();
    await page.setViewport({ width: 1600, height: 1200 });
    await page.goto(`${server.url}?${query}`);
    await waitInPage(page, () => window.lanternsStats.runs === 1 || window.lanternsResult);
    return page;
  }
  // Drops the file and waits for the run it starts; what the page said.
  async function give(page, file, runs) {
    await dropFiles(page, [{ name: path.basename(file), bytes: readFileSync(file) }]);
    await waitInPage(page, (count) => window.lanternsStats.runs === count && window.lanternsStats.running,
                     180000, runs);
    return (await pageMessages(page)).shown;
  }
  const madeScript = async (page) => Buffer.from(await page.evaluate(async () => {
    const link = [...document.querySelectorAll('#made a')].find((each) => each.download === 'LANTERNS.04H');
    return [...new Uint8Array(await (await fetch(link.href)).arrayBuffer())];
  }));
  const said = (name) => new RegExp(`^${name.replace('.', '\\.')}: your (GIF|clip) plays as the glowing animation now ` +
    '\\(\\d+ s\\)$');

  test('a GIF or an H.264 or VP9 clip gives the native script, byte for byte, and the strokes play it as natively', async () => {
    const gifs = [
      await clip(scratch, 'colours.gif', 'testsrc2=s=200x150:r=30:d=3'),
      await clip(scratch, 'square.gif', movingSquare(1.5, 12)),
      ...ruleGifs(scratch),
      ...await exactClips(scratch),
      await clip(scratch, 'long.gif', movingSquare(22, 10)),
    ];
    // What plays is the last script made, as the native runner plays it: its
    // frames made before that run starts, so that the page's picture is read
    // while the native run still plays.
    const data = path.join(scratch, 'data');
    mkdirSync(data);
    writeFileSync(path.join(data, 'LANTERNS.04H'), await nativeScript(gifs.at(-1)));
    copyFileSync(path.join(sampleFolder, 'LANTERNS.05H'), path.join(data, 'LANTERNS.05H'));
    const frames = path.join(scratch, 'frames');
    const keySeconds = 8;
    await nativeFrames(['run', 'strokes', '--data', data, '--key-at', String(keySeconds)], frames);
    const page = await open('autoplay&program=strokes');
    try {
      let runs = 1;
      for (const gif of gifs) {
        runs += 1;
        const shown = await give(page, gif, runs);
        assert.equal(shown.length, 1);
        assert.match(shown[0], said(path.basename(gif)));
        assert.equal(digest(await madeScript(page)), digest(await nativeScript(gif)), path.basename(gif));
      }
      await waitInPage(page, () => window.lanternsStats.shownRefresh > 140);
      const shown = await readCanvas(page);
      // Before the native run's key (at about 70 refreshes a second).
      assert.ok(shown.refresh < keySeconds * 70, `refresh ${shown.refresh} is after the native run's end`);
      const names = readdirSync(frames).filter((name) => Number(name.slice(0, 6)) <= shown.refresh).sort();
      const frame = readPng(path.join(frames, names.at(-1)));
      const expected = Buffer.alloc(1600 * 1200 * 4);
      for (let y = 0; y < 1200; ++y) {
        for (let x = 0; x < 1600; ++x) {
          const from = (Math.floor(y / 6) * 320 + Math.floor(x / 5)) * 4;
          frame.rgba.copy(expected, (y * 1600 + x) * 4, from, from + 4);
        }
      }
      assert.equal(digest(shown.pixels), digest(expected), `refresh ${shown.refresh}`);
    } finally {
      await page.close();
    }
  });

  test('a long 1080p clip is read faster than it plays, never holding the page\'s thread long; a GIF of one frame is still a picture; a broken clip is said', async (t) => {
    const long = await clip(scratch, 'long.mp4', 'testsrc2=s=1920x1080:r=30:d=24',
                            ['-c:v', 'libx264', '-preset', 'veryfast', '-pix_fmt', 'yuv420p']);
    const still = await clip(scratch, 'still.gif', movingSquare(1, 5), ['-frames:v', '1']);
    const page = await open('autoplay&program=lenses');
    try {
      // The page's tasks while the clip is read: up to the script's link.
      await page.evaluate(() => {
        window.readingTasks = [];
        new PerformanceObserver((list) => { window.readingTasks.push(...list.getEntries()); })
          .observe({ type: 'longtask' });
        new MutationObserver((changes, observer) => {
          if (!document.querySelector('#made a')) return;
          window.madeAt = performance.now();
          observer.disconnect();
        }).observe(document.body, { childList: true, subtree: true });
      });
      // Fetched into the page first, so that only the page's own work is
      // timed and watched.
      served['/clips/long.mp4'] = readFileSync(long);
      await page.evaluate(async () => {
        window.longClip = new File([await (await fetch('/clips/long.mp4')).arrayBuffer()], 'long.mp4');
      });
      const started = Date.now();
      await page.evaluate(() => {
        const transfer = new DataTransfer();
        transfer.items.add(window.longClip);
        document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      });
      await waitInPage(page, () => window.lanternsStats.runs === 2 && window.lanternsStats.running, 180000);
      const { shown } = await pageMessages(page);
      const readSeconds = (Date.now() - started) / 1000;
      const longestTaskMs = await page.evaluate(() => Math.max(0, ...window.readingTasks
        .filter((task) => task.startTime < window.madeAt).map((task) => task.duration)));
      t.diagnostic(`a 24 s 1080p clip (20 s of it read) made in ${readSeconds.toFixed(1)} s; the page's longest task ${longestTaskMs.toFixed(0)} ms`);
      assert.match(shown[0], said('long.mp4'));
      assert.equal(digest(await madeScript(page)), digest(await nativeScript(long)));
      assert.ok(readSeconds < 20, `${readSeconds} s`);
      assert.ok(longestTaskMs < 200, `a task of ${longestTaskMs} ms`);
      assert.deepEqual(await give(page, still, 3),
                       ['still.gif: your photo is in the show now (the globes and the rolling picture)']);
      // A clip the browser cannot play is said, and the show plays on.
      const broken = Buffer.concat([Buffer.from([0x1A, 0x45, 0xDF, 0xA3]), Buffer.alloc(4000, 7)]);
      await dropFiles(page, [{ name: 'broken.webm', bytes: broken }]);
      await waitInPage(page, () => [...document.querySelectorAll('#messages li')]
        .some((item) => item.textContent.startsWith('broken.webm')));
      assert.deepEqual((await pageMessages(page)).shown, ['broken.webm: this browser cannot read this clip']);
      assert.deepEqual(await page.evaluate(() => [window.lanternsStats.runs, window.lanternsStats.running]), [3, true]);
    } finally {
      await page.close();
    }
  });
});

const kPlanarForms = ['I420', 'I420A', 'I422', 'I444', 'NV12'];

// Drops a file ({ name, base64 }) on the page (in any engine).
function dropBase64({ name, base64 }) {
  const transfer = new DataTransfer();
  transfer.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name));
  document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  return true;
}

// The form in which the engine's decoder hands over the first frame of the
// clip at `url`: 'I420' and the like (its planes, which the page scales as
// the command does), or an RGB form (which it has converted itself).
async function decodedForm(url) {
  const { Input, BufferSource, EncodedPacketSink, ALL_FORMATS } = await import('./mediabunny.js');
  const input = new Input({ source: new BufferSource(await (await fetch(url)).arrayBuffer()), formats: ALL_FORMATS });
  const track = await input.getPrimaryVideoTrack();
  const config = await track.getDecoderConfig();
  if (typeof VideoDecoder !== 'function' || !(await VideoDecoder.isConfigSupported(config)).supported) return null;
  let form = null;
  const decoder = new VideoDecoder({ output: (frame) => { form ??= frame.format; frame.close(); }, error: () => {} });
  decoder.configure({ ...config, hardwareAcceleration: 'prefer-software' });
  for await (const packet of new EncodedPacketSink(track).packets()) decoder.decode(packet.toEncodedVideoChunk());
  await decoder.flush().catch(() => {});
  decoder.close();
  return form;
}

for (const engine of engines()) {
  describe(`stroke script from a clip in ${engine.name}`, () => {
    let server, browser, scratch;
    const served = {};
    before(async () => {
      scratch = mkdtempSync(path.join(os.tmpdir(), 'lanterns-clip-engine-'));
      server = await serve(undefined, served);
      browser = await engine.launch();
    });
    after(async () => {
      await browser?.close();
      server?.close();
      rmSync(scratch, { recursive: true, force: true });
    });

    test('GIFs give the native script byte for byte; so do H.264 and VP9 clips where the engine hands over their planes', async (t) => {
      const files = [await clip(scratch, 'colours.gif', 'testsrc2=s=200x150:r=30:d=3'), ...ruleGifs(scratch),
                     ...await exactClips(scratch)];
      const page = await browser.newPage();
      try {
        await page.goto(`${server.url}?autoplay&program=strokes`);
        await waitFor(page, () => window.lanternsStats && window.lanternsStats.runs === 1 && window.lanternsStats.running);
        let runs = 1;
        for (const file of files) {
          const name = path.basename(file);
          await page.evaluate(dropBase64, { name, base64: readFileSync(file).toString('base64') });
          await waitFor(page, (count, shownName) => window.lanternsStats.runs === count ||
            [...document.querySelectorAll('#messages li')].some((item) => item.textContent.startsWith(`${shownName}: this browser`)),
          180000, runs + 1, name);
          const said = await page.evaluate(() => [...document.querySelectorAll('#messages li')].map((item) => item.textContent).at(-1));
          if (!name.endsWith('.gif') && / this browser cannot /.test(said)) {
            t.diagnostic(`${engine.name}: ${said}`);
            continue;
          }
          runs += 1;
          served[`/clips/${name}`] = readFileSync(file);
          const form = name.endsWith('.gif') ? 'GIF' : await page.evaluate(decodedForm, `/clips/${name}`);
          const made = Buffer.from(await page.evaluate(async () => {
            const link = [...document.querySelectorAll('#made a')].find((each) => each.download === 'LANTERNS.04H');
            const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
            let text = '';
            for (const byte of bytes) text += String.fromCharCode(byte);
            return btoa(text);
          }), 'base64');
          if (form === 'GIF' || kPlanarForms.includes(form)) {
            assert.equal(digest(made), digest(await nativeScript(file)), `${name} (${form}): ${said}`);
            t.diagnostic(`${engine.name}: ${name} (${form}) byte for byte the native script`);
          } else {
            // Frames the engine converted to RGB itself: a valid script.
            const checked = path.join(scratch, `${name}.page.04H`);
            writeFileSync(checked, made);
            const { stdout } = await run(nativeRunner, ['script', 'check', checked]);
            assert.equal(stdout.trim().split('\n').at(-1), 'valid');
            t.diagnostic(`${engine.name}: ${name} decoded as ${form}, not planes: a valid script, not the native one`);
          }
        }
      } finally {
        await page.close();
      }
    });
  });
}
