// The page's main paths in Firefox and in Safari's engine as in Chromium:
// check mode's digests against the native runner, a live start with sound
// (or, where the browser starts none within a second, without it, said),
// the show's keys, and the visitor's files.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';
import { engines, waitFor } from './engines.mjs';
import { nativeDigests, nativeRunner, serve, sleep } from './support.mjs';

const run = promisify(execFile);
const photograph = '/usr/share/backgrounds/picosdeeuropa_by_Aitzol_Berasategi.jpg';
const noSound = 'The browser did not start the sound within a second; the show plays without it.';

// Drops files ({ name, bytes as base64 }) on the page.
function drop(files) {
  const transfer = new DataTransfer();
  for (const { name, base64 } of files) {
    transfer.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name));
  }
  document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  return true;
}

// The picture file the page offers to save, as base64.
async function madeFile() {
  const bytes = new Uint8Array(await (await fetch(document.querySelector('#made a').href)).arrayBuffer());
  let text = '';
  for (const byte of bytes) text += String.fromCharCode(byte);
  return btoa(text);
}

// Until the video being made is saved (or said not to be): a save whose
// progress stands still for 15 s fails.
async function waitForSave(page) {
  const kStillMs = 15000;
  let last = -1, movedAt = Date.now();
  for (;;) {
    const { hidden, progress } = await page.evaluate(() => ({
      hidden: document.getElementById('video-making').classList.contains('hidden'),
      progress: document.getElementById('video-progress').value,
    }));
    if (hidden) return;
    if (progress !== last) { last = progress; movedAt = Date.now(); }
    if (Date.now() - movedAt > kStillMs) throw new Error(`the save stood still at ${(progress * 100).toFixed(1)} %`);
    await sleep(200);
  }
}

for (const engine of engines()) {
  describe(`${engine.name}`, () => {
    let server, browser, scratch, png;
    before(async () => {
      scratch = mkdtempSync(path.join(os.tmpdir(), 'lanterns-engines-'));
      png = path.join(scratch, 'photo.png');
      await run('ffmpeg', ['-v', 'error', '-y', '-i', photograph, '-vf', 'scale=800:-1', '-frames:v', '1', png]);
      server = await serve();
      browser = await engine.launch();
    });
    after(async () => {
      await browser?.close();
      server?.close();
      rmSync(scratch, { recursive: true, force: true });
    });

    async function withPage(query, use) {
      const page = await browser.newPage();
      try {
        await page.goto(`${server.url}?${query}`);
        await use(page);
      } finally {
        await page.close();
      }
    }

    for (const words of [['show', '--key-at', '2.5'], ['run', 'lenses', '--key-at', '2.5']]) {
      test(`check mode: ${words.join(' ')} equals the native digests`, async () => {
        const native = await nativeDigests(words);
        const query = `check&${words[0] === 'run' ? `program=${words[1]}&` : ''}key-at=2.5`;
        await withPage(query, async (page) => {
          await waitFor(page, () => Boolean(window.lanternsResult), 600000);
          const result = await page.evaluate(() => window.lanternsResult);
          assert.equal(result.exitCode, native.exitCode);
          assert.deepEqual(result.digests, native.digests);
        });
      });
    }

    test('a live start plays the show on time, with sound or saying why not; a key ends it', async () => {
      await withPage('program=lenses', async (page) => {
        await waitFor(page, () => window.lanternsStats && window.lanternsStats.startScreenMs !== null);
        await page.click('#start');
        await waitFor(page, () => window.lanternsStats.shownRefresh > 0, 30000);
        const first = Date.now();
        await sleep(4000);
        const seen = await page.evaluate(() => ({ ...window.lanternsStats, offsetsMs: [],
                                                  shown: window.lanternsMessages.shown }));
        const pace = seen.shownRefresh / ((Date.now() - first) / 1000);
        console.log(`${engine.name}: sound ${seen.soundOutput || 'none'} (${seen.audioState}), ` +
                    `${seen.underruns} underruns, refresh ${seen.shownRefresh}; said: ${JSON.stringify(seen.shown)}`);
        assert.ok(seen.shownRefresh > 3 * 70, `refresh ${seen.shownRefresh}, ${pace.toFixed(1)} a second`);
        if (seen.soundOutput) assert.equal(seen.audioState, 'running');
        else assert.deepEqual(seen.shown, [noSound]);
        await page.type('#screen', 'q');
        await waitFor(page, () => !window.lanternsStats.running, 30000);
        assert.equal(await page.evaluate(() => window.lanternsStats.exitCode), 0);
      });
    });

    // `count` animation frames of the page's, as it sees them.
    function animationFrames(count) {
      return new Promise((resolve) => {
        let seen = 0;
        const step = () => { if (++seen >= count) resolve(true); else requestAnimationFrame(step); };
        requestAnimationFrame(step);
      });
    }

    test('Pause stills the show, Play goes on from the same refresh to the native digests; Enter on a control starts nothing', async () => {
      const native = nativeDigests(['run', 'lenses']);
      await withPage('program=lenses', async (page) => {
        await waitFor(page, () => window.lanternsStats && window.lanternsStats.startScreenMs !== null);
        // Enter on the start screen's Mute (WebDriver's name of the key, puppeteer's).
        await page.type('#mute', engine.name === 'WebKit' ? '\uE007' : 'Enter');
        assert.equal(await page.evaluate(() => document.getElementById('mute').textContent), 'Unmute');
        assert.equal(await page.evaluate(() => window.lanternsStats.runs), 0);
        await page.click('#start');
        await waitFor(page, () => window.lanternsStats.shownRefresh > 70, 30000);
        await page.click('#pause');
        await page.evaluate(animationFrames, 10);
        const held = await page.evaluate(() => window.lanternsStats.shownRefresh);
        await page.evaluate(animationFrames, 60);
        assert.equal(await page.evaluate(() => window.lanternsStats.shownRefresh), held, 'the picture stands still');
        await page.click('#pause');
        await waitFor(page, (from) => window.lanternsStats.shownRefresh > from, 10000, held);
        const next = await page.evaluate(() => window.lanternsStats.shownRefresh);
        assert.ok(next - held <= 10, `from refresh ${held} on to ${next}`);
        await waitFor(page, () => window.lanternsStats.runs === 1 && !window.lanternsStats.running, 120000);
        assert.deepEqual(await page.evaluate(() => ({ exitCode: window.lanternsStats.exitCode,
                                                      digests: window.lanternsStats.digests })), await native);
      });
    });

    // A run started with sound, then saved as a video: the save finishes,
    // its progress never standing still, also after a cancelled one, and the
    // run after the cancel plays at once. How long it took is reported: an
    // engine's software encoder on a machine of two cores takes about as long
    // as the show plays.
    test('save as video after a start with sound finishes; after a cancel the next run plays at once', async () => {
      await withPage('program=vectors', async (page) => {
        await waitFor(page, () => window.lanternsStats && window.lanternsStats.startScreenMs !== null);
        await page.click('#start');
        await waitFor(page, () => window.lanternsStats.shownRefresh > 70, 30000);
        if (await page.evaluate(() => document.getElementById('save-video').disabled)) return;
        await page.click('#save-video');
        await waitFor(page, () => document.getElementById('video-progress').value > 0.1, 60000);
        await page.click('#video-cancel');
        await waitFor(page, () => document.getElementById('video-making').classList.contains('hidden'), 30000);
        await page.click('#again');
        const again = Date.now();
        await waitFor(page, () => window.lanternsStats.runs === 2 && window.lanternsStats.shownRefresh >= 70, 10000);
        const playing = (Date.now() - again) / 1000;
        assert.ok(playing < 2.5, `a second of the show took ${playing.toFixed(1)} s to show after the cancel`);
        // The second save, from its click to the saved file.
        const started = Date.now();
        await page.click('#save-video');
        await waitForSave(page);
        const seconds = (Date.now() - started) / 1000;
        const said = await page.evaluate(() => window.lanternsMessages.shown);
        console.log(`${engine.name}: vectors saved in ${seconds.toFixed(1)} s after a start with sound`);
        assert.ok(said.some((text) => /^Saved lanterns-vectors\.(mp4|webm)/.test(text)), JSON.stringify(said));
      });
    });

    // What the browser's decoder would make of a damaged file (a partial
    // picture, a black one) is never taken: the native tool's decoders
    // decide, in the page's module.
    test('a JPEG is taken byte for byte as natively, a truncated PNG or JPEG refused in the native words', async () => {
      const jpeg = path.join(scratch, 'photo.jpg');
      await run('ffmpeg', ['-v', 'error', '-y', '-i', png, '-q:v', '3', jpeg]);
      const cases = [
        { name: 'photo.jpg', bytes: readFileSync(jpeg) },
        { name: 'cut.png', bytes: readFileSync(png).subarray(0, 30000) },
        { name: 'cut.jpg', bytes: readFileSync(jpeg).subarray(0, 20000) },
      ];
      await withPage('autoplay&program=lenses', async (page) => {
        await waitFor(page, () => window.lanternsStats && window.lanternsStats.shownRefresh > 10);
        for (const { name, bytes } of cases) {
          const file = path.join(scratch, name);
          writeFileSync(file, bytes);
          const native = await run(nativeRunner, ['picture', file, `${file}.05H`]).then(() => null, (error) => error.stderr);
          const runs = await page.evaluate(() => window.lanternsStats.runs);
          await page.evaluate(drop, [{ name, base64: bytes.toString('base64') }]);
          if (native === null) {
            await waitFor(page, (seen) => window.lanternsStats.runs === seen + 1 && window.lanternsStats.running, 60000, runs);
            const made = Buffer.from(await page.evaluate(madeFile), 'base64');
            assert.ok(made.equals(readFileSync(`${file}.05H`)), `${name}: not the native picture file`);
          } else {
            const words = native.trim().replace(/^lanterns picture: /, '').replace(file, name);
            await waitFor(page, (start) => window.lanternsMessages.shown.some((text) => text.startsWith(start)), 30000,
                          `${name}: `);
            const shown = await page.evaluate(() => window.lanternsMessages.shown);
            assert.ok(shown.includes(words), `${name}: ${JSON.stringify(shown)} against the native ${words}`);
            assert.equal(await page.evaluate(() => window.lanternsStats.runs), runs, `${name} started no run`);
          }
        }
      });
    });

    // Decided by content in every engine (the show's own GIF reader): an
    // animated GIF is the glowing animation, a GIF of one image a photo.
    test('an animated GIF becomes the animation, a still GIF the picture', async () => {
      const gifs = [['moving.gif', ['-f', 'lavfi', '-i', 'testsrc2=s=160x120:r=10:d=1'], /^moving\.gif: your GIF plays as the glowing animation now \(\d+ s\)$/],
                    ['still.gif', ['-i', png, '-vf', 'scale=160:-1', '-frames:v', '1'], /^still\.gif: your photo is in the show now/]];
      await withPage('autoplay&program=lenses', async (page) => {
        await waitFor(page, () => window.lanternsStats && window.lanternsStats.shownRefresh > 10);
        for (const [name, args, said] of gifs) {
          const file = path.join(scratch, name);
          await run('ffmpeg', ['-v', 'error', '-y', ...args, file]);
          const before = await page.evaluate(() => window.lanternsMessages.shown.length);
          await page.evaluate(drop, [{ name, base64: readFileSync(file).toString('base64') }]);
          await waitFor(page, (count) => window.lanternsMessages.shown.length > count, 60000, before);
          const shown = await page.evaluate(() => window.lanternsMessages.shown.at(-1));
          assert.match(shown, said);
        }
      });
    });

    test('a photo becomes the picture file, byte for byte as natively; a file that is none is refused', async () => {
      const out = path.join(scratch, 'photo.05H');
      await run(nativeRunner, ['picture', png, out]);
      await withPage('autoplay&program=lenses', async (page) => {
        await waitFor(page, () => window.lanternsStats && window.lanternsStats.shownRefresh > 10);
        await page.evaluate(drop, [{ name: 'photo.png', base64: readFileSync(png).toString('base64') }]);
        await waitFor(page, () => window.lanternsStats.runs === 2 && window.lanternsStats.running, 60000);
        const made = Buffer.from(await page.evaluate(async () => {
          const bytes = new Uint8Array(await (await fetch(document.querySelector('#made a').href)).arrayBuffer());
          let text = '';
          for (const byte of bytes) text += String.fromCharCode(byte);
          return btoa(text);
        }), 'base64');
        const native = readFileSync(out);
        const differing = native.filter((byte, i) => made[i] !== byte).length;
        assert.ok(made.equals(native), `${made.length} bytes, ${differing} of them not the native picture file's`);
        await page.evaluate(drop, [{ name: 'notes.txt', base64: Buffer.from('not for the show').toString('base64') }]);
        await waitFor(page, () => window.lanternsMessages.shown.some((text) => text.startsWith('notes.txt: ')));
        await sleep(300);
        assert.deepEqual(await page.evaluate(() => [window.lanternsStats.runs, window.lanternsStats.running]), [2, true]);
      });
    });
  });
}
