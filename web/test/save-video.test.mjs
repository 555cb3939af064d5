// Saving a video in the page, against the native recorder of the same run:
// as many frames as the native file, video and sound as long as its own
// within a frame, and a frame close to the native lossless frame of the same
// refresh. The button saves a download named after the run and can be
// cancelled; a page that cannot encode says why.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';
import { insecureHost, nativeRunner, siteInBrowser, waitInPage } from './support.mjs';

const run = promisify(execFile);
const kFrameSeconds = 1796 / 125875;

async function record(words, file, extra = []) {
  await run(nativeRunner, [...words, '--record', file, ...extra], { maxBuffer: 1 << 24 });
}

// The file's decoded video frames, and how long each stream lasts.
async function probe(file) {
  const { stdout } = await run('ffprobe', ['-v', 'error', '-count_frames', '-show_entries',
                                           'stream=codec_type,codec_name,nb_read_frames,duration', '-of', 'json', file]);
  const streams = JSON.parse(stdout).streams;
  const video = streams.find((stream) => stream.codec_type === 'video');
  const sound = streams.find((stream) => stream.codec_type === 'audio');
  return { frames: Number(video.nb_read_frames), videoCodec: video.codec_name, videoSeconds: Number(video.duration),
           soundCodec: sound?.codec_name, soundSeconds: Number(sound?.duration) };
}

// PSNR in dB of frame `index` of `file` against the same frame of the
// lossless `reference`, in RGB, the file's BT.709 4:2:0 converted as a player
// converts it.
async function psnr(file, reference, index) {
  const pick = `select=eq(n\\,${index})`;
  const { stderr } = await run('ffmpeg', ['-v', 'info', '-i', file, '-i', reference, '-filter_complex',
    `[0:v]${pick},scale=in_color_matrix=bt709:in_range=tv:flags=neighbor,format=gbrp[a];` +
    `[1:v]${pick},format=gbrp[b];[a][b]psnr`, '-f', 'null', '-'], { maxBuffer: 1 << 24 });
  return Number(/average:([0-9.]+|inf)/.exec(stderr)[1].replace('inf', 'Infinity'));
}

describe('save as video', () => {
  const site = siteInBrowser();
  let scratch;
  before(async () => {
    scratch = mkdtempSync(path.join(os.tmpdir(), 'lanterns-video-'));
  });
  after(async () => {
    rmSync(scratch, { recursive: true, force: true });
  });

  const cases = [
    { query: 'program=lenses&key-at=3', words: ['run', 'lenses', '--key-at', '3'], frame: 100 },
    { query: 'program=vectors&key-at=2', words: ['run', 'vectors', '--key-at', '2', '--fps', '60'], frame: 80,
      sixty: true },
  ];
  for (const { query, words, frame, sixty } of cases) {
    test(`save-video of ${words.join(' ')} matches the native recording`, async (t) => {
      const page = await site.browser.newPage();
      const name = words.slice(0, 2).join('-') + (sixty ? '-60' : '');
      const made = path.join(scratch, `${name}-page.mp4`);
      const native = path.join(scratch, `${name}-native.mp4`);
      const lossless = path.join(scratch, `${name}-lossless.mkv`);
      try {
        // The page alone on the machine while it makes the file, for its time.
        await page.goto(`${site.server.url}?save-video${sixty ? '=60' : ''}&${query}`);
        await waitInPage(page, () => window.lanternsVideo);
        const first = await page.evaluate(() => window.lanternsVideo);
        assert.equal(typeof first.progress, 'number', 'progress from the start');
        await waitInPage(page, () => window.lanternsVideo && !('progress' in window.lanternsVideo), 300000);
        const result = await page.evaluate(() => window.lanternsVideo);
        assert.equal(result.error, undefined);
        assert.equal(result.exitCode, 0);
        assert.match(result.mimeType, /^video\/mp4; codecs="avc1\.[0-9a-f]+, opus"$/);
        const bytes = Buffer.from(result.base64, 'base64');
        writeFileSync(made, bytes);
        await Promise.all([record(words, native), record(words, lossless, ['--lossless'])]);
        const [ours, theirs] = await Promise.all([probe(made), probe(native)]);
        assert.equal(ours.videoCodec, 'h264');
        assert.equal(ours.soundCodec, 'opus');
        assert.ok(theirs.frames > 100);
        assert.equal(ours.frames, theirs.frames);
        assert.ok(Math.abs(ours.videoSeconds - theirs.videoSeconds) < kFrameSeconds,
                  `video ${ours.videoSeconds} s against ${theirs.videoSeconds} s`);
        assert.ok(Math.abs(ours.soundSeconds - theirs.soundSeconds) < kFrameSeconds,
                  `sound ${ours.soundSeconds} s against ${theirs.soundSeconds} s`);
        const [db, nativeDb] = await Promise.all([psnr(made, lossless, frame), psnr(native, lossless, frame)]);
        assert.ok(db >= 30, `frame ${frame}: ${db} dB`);
        t.diagnostic(`${ours.frames} frames, ${ours.videoSeconds.toFixed(3)} s video, ` +
                     `${ours.soundSeconds.toFixed(3)} s sound (native ${theirs.videoSeconds.toFixed(3)} s, ` +
                     `${theirs.soundSeconds.toFixed(3)} s); frame ${frame} ${db.toFixed(1)} dB ` +
                     `(native ${nativeDb.toFixed(1)} dB); made in ${result.seconds.toFixed(2)} s; ` +
                     `${(bytes.length / 1e6).toFixed(2)} MB (native ${(statSync(native).size / 1e6).toFixed(2)} MB)`);
      } finally {
        await page.close();
      }
    });
  }

  test('the button saves a download named after the run; a cancel saves none', async () => {
    const downloads = path.join(scratch, 'downloads');
    const session = await site.browser.target().createCDPSession();
    await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    const page = await site.browser.newPage();
    // What the page says of the video: its message, each instead of the one before.
    const said = () => document.querySelector('#messages li')?.textContent ?? '';
    const status = () => page.evaluate(said);
    try {
      await page.goto(`${site.server.url}?program=opening&key-at=1&autoplay`);
      await waitInPage(page, () => window.lanternsStats.running);
      await page.click('#save-video');
      // While it is made the end screen says how far it is.
      const making = await waitInPage(page, () => {
        const text = document.querySelector('#end p').textContent;
        return !document.getElementById('end').classList.contains('hidden') && text.startsWith('Making') && text;
      });
      assert.match(making, /^Making the video, \d+ %$/);
      await waitInPage(page, `(${said})().startsWith('Saved')`, 120000);
      assert.match(await status(), /^Saved lanterns-opening\.mp4 \(\d+\.\d MB\)\.$/);
      assert.equal(await page.evaluate(() => window.lanternsMessages.kinds.at(-1)), 'note');
      assert.equal(await page.$eval('#end p', (element) => element.textContent), 'The show has ended.');
      const file = path.join(downloads, 'lanterns-opening.mp4');
      for (let i = 0; i < 100 && !existsSync(file); ++i) await new Promise((resolve) => setTimeout(resolve, 100));
      const native = path.join(scratch, 'opening-native.mp4');
      await record(['run', 'opening', '--key-at', '1'], native);
      const [ours, theirs] = await Promise.all([probe(file), probe(native)]);
      assert.equal(ours.frames, theirs.frames);
      assert.equal(await page.$eval('#end', (element) => element.classList.contains('hidden')), false);

      // The whole show, cancelled while it is being made.
      await page.goto(`${site.server.url}?autoplay`);
      await waitInPage(page, () => window.lanternsStats.running);
      await page.click('#save-video');
      await waitInPage(page, () => document.getElementById('video-progress').value > 0.02, 120000);
      await page.click('#video-cancel');
      await waitInPage(page, `(${said})() === 'Video cancelled.'`, 30000);
      assert.ok(await page.$eval('#video-making', (element) => element.classList.contains('hidden')));
      assert.deepEqual(readdirSync(downloads), ['lanterns-opening.mp4']);
    } finally {
      await page.close();
      await session.detach();
    }
  });

  test('a page that cannot encode says why on the button and to save-video', async () => {
    const page = await site.browser.newPage();
    try {
      const insecure = site.server.url.replace('127.0.0.1', insecureHost);
      await page.goto(`${insecure}?program=opening`);
      await waitInPage(page, () => document.getElementById('save-video').disabled);
      const why = 'browsers encode video only on https pages';
      assert.equal(await page.$eval('#save-video', (element) => element.textContent), `No video: ${why}`);
      assert.equal(await page.$eval('#save-video-end', (element) => element.textContent), `No video: ${why}`);
      await page.goto(`${insecure}?save-video&program=opening`);
      await waitInPage(page, () => window.lanternsVideo && !('progress' in window.lanternsVideo));
      assert.deepEqual(await page.evaluate(() => window.lanternsVideo), { error: `no video: ${why}` });
    } finally {
      await page.close();
    }
  });
});
