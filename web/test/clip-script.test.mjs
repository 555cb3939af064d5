// A dropped animated GIF or clip becomes the stroke script in the page: for
// a GIF byte for byte what `lanterns script make` makes of it (shorter than
// the pass, longer than it, at frame rates whose times are not whole
// hundredths), played at once, as the native runner plays it; a clip gives a
// valid script too, and one the browser cannot play is said.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { execFile } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';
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

describe('stroke script from a clip', () => {
  let server, browser, scratch;
  before(async () => {
    scratch = mkdtempSync(path.join(os.tmpdir(), 'lanterns-clip-'));
    server = await serve();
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
  async function nativeScript(file) {
    const out = `${file}.04H`;
    await run(nativeRunner, ['script', 'make', file, out]);
    return readFileSync(out);
  }
  const said = (name) => new RegExp(`^${name.replace('.', '\\.')}: the strokes play it now \\(as LANTERNS\\.04H, ` +
    'which you can save\\): \\d+ frames, [\\d,]+ strokes, playing time [\\d.]+ s; its edges follow it at -?[01]\\.\\d+ \\(brightness -?[01]\\.\\d+\\)(; .+)?$');

  test('a GIF gives the native script, byte for byte, and the strokes play it as natively', async () => {
    const gifs = [
      await clip(scratch, 'colours.gif', 'testsrc2=s=200x150:r=30:d=3'),
      await clip(scratch, 'square.gif', movingSquare(1.5, 12)),
      await clip(scratch, 'long.gif', movingSquare(22, 10)),
    ];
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
      // What plays is the last script made, as the native runner plays it.
      const data = path.join(scratch, 'data');
      mkdirSync(data);
      copyFileSync(`${gifs.at(-1)}.04H`, path.join(data, 'LANTERNS.04H'));
      copyFileSync(path.join(sampleFolder, 'LANTERNS.05H'), path.join(data, 'LANTERNS.05H'));
      const frames = path.join(scratch, 'frames');
      await nativeFrames(['run', 'strokes', '--data', data, '--key-at', '4'], frames);
      await waitInPage(page, () => window.lanternsStats.shownRefresh > 140);
      const shown = await readCanvas(page);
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

  test('a clip gives a valid stroke script; a GIF of one frame is still a picture; a broken clip is said', async () => {
    const webm = await clip(scratch, 'square.webm', movingSquare(2, 25), ['-c:v', 'libvpx', '-pix_fmt', 'yuv420p', '-b:v', '1M']);
    const still = await clip(scratch, 'still.gif', movingSquare(1, 5), ['-frames:v', '1']);
    const page = await open('autoplay&program=lenses');
    try {
      const shown = await give(page, webm, 2);
      assert.match(shown[0], said('square.webm'));
      const script = await madeScript(page);
      assert.equal(script.length, 324104);
      const checked = path.join(scratch, 'clip.04H');
      writeFileSync(checked, script);
      const { stdout } = await run(nativeRunner, ['script', 'check', checked]);
      assert.equal(stdout.trim().split('\n').at(-1), 'valid');
      assert.deepEqual(await give(page, still, 3),
                       ['still.gif: the lenses and the roller show it now (as LANTERNS.05H, which you can save)']);
      // A clip the browser cannot play is said, and the show plays on.
      const broken = Buffer.concat([Buffer.from([0x1A, 0x45, 0xDF, 0xA3]), Buffer.alloc(4000, 7)]);
      await dropFiles(page, [{ name: 'broken.webm', bytes: broken }]);
      await waitInPage(page, () => window.lanternsMessages.shown.length > 0);
      assert.deepEqual((await pageMessages(page)).shown, ['broken.webm: this browser cannot play this clip']);
      assert.deepEqual(await page.evaluate(() => [window.lanternsStats.runs, window.lanternsStats.running]), [3, true]);
    } finally {
      await page.close();
    }
  });
});
