// The page's sound: the audio output runs, plays what the native player
// renders for the same run, and does not run dry in a steady run.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';
import { insecureHost, nativeRunner, siteInBrowser, waitInPage } from './support.mjs';

const run = promisify(execFile);

// The native sound of a run: its lossless recording's 24-bit FLAC, decoded.
async function nativeSound(words, dir) {
  const file = path.join(dir, 'sound.mkv');
  await run(nativeRunner, [...words, '--record', file, '--lossless'], { maxBuffer: 1 << 24 });
  const { stdout } = await run('ffmpeg', ['-v', 'error', '-i', file, '-map', '0:a', '-f', 's32le', '-'],
                               { encoding: 'buffer', maxBuffer: 1 << 28 });
  const ints = new Int32Array(stdout.buffer, stdout.byteOffset, stdout.length / 4);
  return Float64Array.from(ints, (value) => value / 2 ** 31);
}

describe('sound', () => {
  const site = siteInBrowser();
  let scratch;
  before(async () => {
    scratch = mkdtempSync(path.join(os.tmpdir(), 'lanterns-sound-'));
  });
  after(async () => {
    rmSync(scratch, { recursive: true, force: true });
  });

  // A secure context plays through an audio worklet; a page served over
  // plain http from another host, through a script processor.
  const outputs = [{ kind: 'worklet', host: '127.0.0.1' }, { kind: 'script', host: insecureHost }];
  let native = null;
  for (const { kind, host } of outputs) {
    test(`the page plays the native player's samples, from the first one (${kind})`, async () => {
      native ??= await nativeSound(['run', 'opening', '--key-at', '4'], scratch);
      const page = await site.browser.newPage();
      try {
        await page.goto(`${site.server.url.replace('127.0.0.1', host)}?program=opening&key-at=4&keep-sound=10`);
        await page.click('#start');
        await waitInPage(page, () => window.lanternsStats.audioState === 'running');
        assert.equal(await page.evaluate(() => window.lanternsStats.soundOutput), kind);
        await waitInPage(page, () => window.lanternsStats.runs === 1 && !window.lanternsStats.running);
        const bytes = Buffer.from(await page.evaluate(() => window.lanternsKeptSound()), 'base64');
        const played = new Float32Array(bytes.buffer, bytes.byteOffset, bytes.length / 4);
        assert.ok(played.length >= 4 * 96000, `${played.length / 2} frames`);
        assert.ok(played.some((value) => Math.abs(value) > 0.01), 'the tune is heard');
        // The recording starts with its first picture, the latch of refresh 1,
        // and so with the sound's frame floor(359200 x 48000 / 25175000).
        const first = 2 * Math.floor(359200 * 48000 / 25175000);
        const length = Math.min(played.length - first, native.length);
        assert.ok(length >= native.length - 2 * 1000, `${played.length} against ${native.length}`);
        // Equal to the recording's 24-bit rounding, sample by sample, at offset 0.
        let worst = 0, at = 0;
        for (let i = 0; i < length; ++i) {
          const error = Math.abs(played[first + i] - native[i]);
          if (error > worst) { worst = error; at = i; }
        }
        const underruns = await page.evaluate(() => window.lanternsStats.underruns);
        assert.ok(worst <= 2 ** -22, `off by ${worst} at frame ${at >> 1} (${underruns} underruns)`);
      } finally {
        await page.close();
      }
    });
  }

  test('a steady run of 20 s does not run dry, and sound and picture stay together', async () => {
    const page = await site.browser.newPage();
    try {
      await page.goto(`${site.server.url}?`);
      await page.click('#start');
      await waitInPage(page, () => window.lanternsStats.audioState === 'running');
      // Into the lenses (from 7.5 s), with the opening's music playing on:
      // past the start, when the page's code is still being compiled, and
      // past the lenses' set-up, a computation without time passing.
      const refreshesAt = (seconds) => Math.round(seconds * 70.086);
      await waitInPage(page, (refresh) => window.lanternsStats.shownRefresh >= refresh, 60000, refreshesAt(10));
      const before = await page.evaluate(() => [window.lanternsStats.underruns, window.lanternsStats.offsetsMs.length]);
      // 20 s of the show on.
      await waitInPage(page, (refresh) => window.lanternsStats.shownRefresh >= refresh, 60000, refreshesAt(30));
      const after = await page.evaluate((from) => ({ underruns: window.lanternsStats.underruns,
                                                     offsets: window.lanternsStats.offsetsMs.slice(from),
                                                     running: window.lanternsStats.running }), before[1]);
      assert.equal(after.running, true);
      assert.equal(after.underruns - before[0], 0, 'underruns');
      const sorted = after.offsets.slice().sort((a, b) => a - b);
      const at = (fraction) => sorted[Math.floor(fraction * (sorted.length - 1))];
      const refreshMs = 1000 / 70.086;
      const beyond = sorted.filter((offset) => Math.abs(offset) >= refreshMs).length;
      const figures = `median ${at(0.5).toFixed(1)} ms, 5% and 95% ${at(0.05).toFixed(1)} and ` +
        `${at(0.95).toFixed(1)} ms, range ${sorted[0].toFixed(1)}..${sorted.at(-1).toFixed(1)} ms; ` +
        `${beyond} of ${sorted.length} pictures a refresh or more apart`;
      console.log(`picture/sound offset: ${figures}`);
      // Centred within half a refresh (7.1 ms), and within one but for the
      // pictures that come late while the machine is busy elsewhere (on a
      // quiet machine 1 in 1000; a fifth are allowed, as tests share it).
      assert.ok(Math.abs(at(0.5)) < refreshMs / 2 && beyond <= sorted.length / 5, figures);
    } finally {
      await page.close();
    }
  });

  test('autoplay plays without sound, its button says so and brings the sound brings the sound, the show again with it', async () => {
    const page = await site.browser.newPage();
    try {
      await page.goto(`${site.server.url}?autoplay&program=lenses`);
      await waitInPage(page, () => window.lanternsStats.shownRefresh > 10);
      assert.equal(await page.evaluate(() => window.lanternsStats.soundOutput), null);
      assert.match(await page.$eval('#mute', (element) => element.textContent), /^Sound off: click for sound$/);
      await page.click('#mute');
      await waitInPage(page, () => window.lanternsStats.runs === 2 && window.lanternsStats.audioState === 'running' &&
                                   window.lanternsStats.shownRefresh > 10);
      assert.equal(await page.$eval('#mute', (element) => element.textContent), 'Mute');
      await page.click('#mute');
      assert.equal(await page.evaluate(() => window.lanternsStats.muted), true);
    } finally {
      await page.close();
    }
  });

  // A browser whose sound never starts (no device, a policy), and sound
  // clocks that do not move: an output timestamp on another clock than the
  // page's, or an output that reports nothing. The picture goes on.
  const patches = [
    { name: 'sound that does not start within a second', sound: false,
      said: 'The browser did not start the sound within a second; the show plays without it.',
      patch: () => { AudioContext.prototype.resume = () => new Promise(() => {}); } },
    { name: 'an output timestamp on another clock', sound: true, said: null,
      patch: () => {
        const stamp = AudioContext.prototype.getOutputTimestamp;
        AudioContext.prototype.getOutputTimestamp = function () {
          const real = stamp.call(this);
          return { contextTime: real.contextTime, performanceTime: real.performanceTime + 3500 };
        };
      } },
    { name: 'an output that reports nothing', sound: true,
      said: 'The sound stopped: the browser\'s sound clock stands still. The show goes on without sound.',
      patch: () => { Object.defineProperty(MessagePort.prototype, 'onmessage', { set() {}, get() { return null; } }); } },
  ];
  for (const { name, sound, said, patch } of patches) {
    test(`${name}: the show plays on time${said ? ', and says so' : ''}`, async () => {
      const page = await site.browser.newPage();
      try {
        await page.evaluateOnNewDocument(patch);
        await page.goto(`${site.server.url}?program=lenses`);
        await waitInPage(page, () => window.lanternsStats.startScreenMs !== null);
        await page.click('#start');
        const clicked = Date.now();
        await waitInPage(page, () => window.lanternsStats.shownRefresh > 0, 10000);
        // Three seconds of the show, and whatever the page says by then.
        await waitInPage(page, (words) => window.lanternsStats.shownRefresh > 210 &&
                                          (words === null || window.lanternsMessages.shown.includes(words)),
                         15000, said);
        const { shownRefresh, soundOutput } = await page.evaluate(() => window.lanternsStats);
        const seconds = (Date.now() - clicked) / 1000;
        // Within a second and a half of the clock since the start.
        assert.ok(shownRefresh > (seconds - 1.5) * 70, `refresh ${shownRefresh} after ${seconds} s`);
        assert.equal(soundOutput !== null, sound);
        const shown = await page.evaluate(() => window.lanternsMessages.shown);
        assert.deepEqual(shown, said ? [said] : []);
        if (said) {
          // A warning, not an error: it leaves the picture by itself.
          assert.equal(await page.evaluate(() => window.lanternsMessages.kinds.at(-1)), 'warning');
          await waitInPage(page, () => document.getElementById('messages').classList.contains('hidden'), 15000);
        }
      } finally {
        await page.close();
      }
    });
  }
});
