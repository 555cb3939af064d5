// The page as a person meets it: the picture on the canvas, the start
// screen, keys, a hidden tab, and files of their own.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { execFile } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';
import { assertCloseTo, dropFiles, nativeFrames, nativeRunner, pageMessages, readCanvas, readPng, siteInBrowser, sleep, waitInPage } from './support.mjs';

const run = promisify(execFile);
const digest = (bytes) => createHash('sha1').update(bytes).digest('hex');

describe('live page', () => {
  const site = siteInBrowser();
  let scratch;
  before(async () => {
    scratch = mkdtempSync(path.join(os.tmpdir(), 'lanterns-live-'));
  });
  after(async () => {
    rmSync(scratch, { recursive: true, force: true });
  });

  async function open(query, viewport = { width: 640, height: 480 }) {
    const page = await site.browser.newPage();
    await page.setViewport(viewport);
    await page.goto(`${site.server.url}?${query}`);
    return page;
  }

  test('the canvas shows the native frame of the same refresh, scaled 5 by 6', async () => {
    const frames = path.join(scratch, 'frames');
    await nativeFrames(['run', 'lenses'], frames);
    const page = await open('autoplay&program=lenses', { width: 1600, height: 1200 });
    try {
      await waitInPage(page, () => window.lanternsStats.shownRefresh > 140);
      const shown = await readCanvas(page);
      assert.deepEqual([shown.width, shown.height], [1600, 1200]);
      const names = readdirSync(frames).filter((name) => Number(name.slice(0, 6)) <= shown.refresh).sort();
      const frame = readPng(path.join(frames, names.at(-1)));
      const expected = Buffer.alloc(1600 * 1200 * 4);
      for (let y = 0; y < 1200; ++y) {
        for (let x = 0; x < 1600; ++x) {
          frame.rgba.copy(expected, (y * 1600 + x) * 4, (Math.floor(y / 6) * 320 + Math.floor(x / 5)) * 4,
                          (Math.floor(y / 6) * 320 + Math.floor(x / 5)) * 4 + 4);
        }
      }
      assert.equal(digest(shown.pixels), digest(expected), `refresh ${shown.refresh}`);
    } finally {
      await page.close();
    }
  });

  // The native screenshot of the image the page shows, at the canvas's size.
  async function nativeScreenshot(refresh, width, height) {
    const dir = mkdtempSync(path.join(scratch, 'shot-'));
    // The first image latched at or after the time: the one of `refresh`.
    const seconds = ((refresh - 0.5) * 359200 / 25175000).toFixed(6);
    await run(nativeRunner, ['run', 'lenses', '--headless', '--mute', '--screenshot-at', seconds,
                             '--size', `${width}x${height}`], { cwd: dir });
    return readPng(path.join(dir, readdirSync(dir)[0]));
  }

  // Each renderer at a size that is no whole multiple (a prescale of 3, then
  // a stretch), and WebGL 2 again after its context was lost and restored.
  for (const renderer of ['webgl2', 'webgl', '2d']) {
    test(`${renderer} draws the native screenshot of the canvas's size, and again after a resize`, async () => {
      const page = await open(`autoplay&program=lenses&renderer=${renderer}`, { width: 1280, height: 720 });
      try {
        await waitInPage(page, () => window.lanternsStats.shownRefresh > 140);
        for (const size of [{ width: 1280, height: 720 }, { width: 700, height: 900 }]) {
          if (size.width !== 1280) await page.setViewport(size);
          const shown = await readCanvas(page);
          assert.equal(shown.renderer, renderer);
          assert.deepEqual([shown.width, shown.height], [size.width, size.height]);
          const expected = await nativeScreenshot(shown.refresh, size.width, size.height);
          assertCloseTo(shown.pixels, expected.rgba, `${renderer} ${size.width}x${size.height} at ${shown.refresh}`);
        }
        if (renderer !== 'webgl2') return;
        await page.evaluate(() => window.lanternsPicture.renderer.loseContextFor(100));
        await waitInPage(page, () => window.lanternsPicture.renderer.lost);
        await waitInPage(page, () => !window.lanternsPicture.renderer.lost);
        const images = await page.evaluate(() => window.lanternsStats.images);
        await page.waitForFunction((seen) => window.lanternsStats.images > seen + 10, { polling: 50 }, images);
        const shown = await readCanvas(page);
        assertCloseTo(shown.pixels, (await nativeScreenshot(shown.refresh, 700, 900)).rgba, 'after a lost context');
      } finally {
        await page.close();
      }
    });
  }

  test('the start key is not the show\'s; a key then ends the show with the end screen', async () => {
    const page = await open('autoplay-off');
    try {
      // The start screen is up once the module is in: nothing has run.
      await waitInPage(page, () => window.lanternsStats.startScreenMs !== null || window.lanternsStats.runs > 0);
      assert.equal(await page.evaluate(() => window.lanternsStats.runs), 0);
      await page.keyboard.press('Enter');
      await waitInPage(page, () => window.lanternsStats.shownRefresh > 140);
      assert.equal(await page.evaluate(() => window.lanternsStats.running), true);
      await page.keyboard.down('Shift');  // alone, no keystroke
      await page.keyboard.press('F12');  // the browser's
      // Half a second of the show after the keys, time enough for a key to end it.
      const pressed = await page.evaluate(() => window.lanternsStats.shownRefresh);
      await waitInPage(page, (from) => !window.lanternsStats.running || window.lanternsStats.shownRefresh > from + 35,
                       60000, pressed);
      assert.equal(await page.evaluate(() => window.lanternsStats.running), true);
      await page.keyboard.press('KeyQ');
      await page.keyboard.up('Shift');
      await waitInPage(page, () => !window.lanternsStats.running, 30000);
      assert.equal(await page.evaluate(() => window.lanternsStats.exitCode), 0);
      assert.equal(await page.$eval('#end', (element) => !element.classList.contains('hidden')), true);
      // Again: a new machine, from the start.
      await page.click('#again');
      await waitInPage(page, () => window.lanternsStats.runs === 2 && window.lanternsStats.running &&
                                   window.lanternsStats.shownRefresh > 0 && window.lanternsStats.shownRefresh < 70);
    } finally {
      await page.close();
    }
  });

  // `count` of the browser's animation frames, as the page sees them.
  const animationFrames = (page, count) => page.evaluate((wanted) => new Promise((resolve) => {
    let seen = 0;
    const step = () => { if (++seen >= wanted) resolve(); else requestAnimationFrame(step); };
    requestAnimationFrame(step);
  }), count);

  test('Pause stills the show and its sound; Play goes on from the same refresh', async () => {
    const page = await open('program=lenses');
    try {
      await waitInPage(page, () => window.lanternsStats.startScreenMs !== null);
      await page.click('#start');
      await waitInPage(page, () => window.lanternsStats.shownRefresh > 70 && window.lanternsStats.audioState === 'running');
      await page.click('#pause');
      assert.equal(await page.$eval('#pause', (element) => element.textContent), 'Play');
      await animationFrames(page, 10);  // what was on its way is up
      const held = await page.evaluate(() => ({ ...window.lanternsStats, offsetsMs: null }));
      assert.equal(held.paused, true);
      await animationFrames(page, 60);  // a second of the browser's frames
      const still = await page.evaluate(() => ({ ...window.lanternsStats, offsetsMs: null }));
      assert.equal(still.shownRefresh, held.shownRefresh, 'the picture stands still');
      assert.equal(still.soundFrames, held.soundFrames, 'no sound is made');
      await page.click('#pause');
      const next = await waitInPage(page, (from) => window.lanternsStats.shownRefresh > from && window.lanternsStats.shownRefresh,
                                    10000, held.shownRefresh);
      assert.ok(next - held.shownRefresh <= 10, `from refresh ${held.shownRefresh} on to ${next}`);
      assert.equal(await page.$eval('#pause', (element) => element.textContent), 'Pause');
      assert.equal(await page.evaluate(() => window.lanternsMessages.shown.length), 0, 'the sound was not taken for stuck');
    } finally {
      await page.close();
    }
  });

  test('a hidden tab pauses the show, which resumes where it was', async () => {
    const page = await open('autoplay&program=lenses');
    let other = null;
    try {
      await waitInPage(page, () => window.lanternsStats.shownRefresh > 70);
      other = await site.browser.newPage();
      await other.bringToFront();
      await waitInPage(page, () => document.hidden);
      const hidden = await page.evaluate(() => window.lanternsStats.shownRefresh);
      await new Promise((resolve) => setTimeout(resolve, 1500));  // away for 105 refreshes
      await page.bringToFront();
      // The first picture after coming back follows the last one before: the
      // show stood still while away.
      const resumed = await waitInPage(page, (from) => window.lanternsStats.shownRefresh > from &&
                                       window.lanternsStats.shownRefresh, 60000, hidden);
      assert.ok(resumed < hidden + 35, `${hidden} -> ${resumed}`);
    } finally {
      await other?.close();
      await page.close();
    }
  });

  // A file of the wrong size, dropped on the page or picked (in lower case:
  // DOS names match without regard to case), is refused, and the show plays
  // on; the next good file plays, and so does "Play it again".
  const wrongPicture = Buffer.alloc(1000, 3);
  const giveFile = {
    drop: (page) => dropFiles(page, [{ name: 'lanterns.05h', bytes: wrongPicture }]),
    pick: async (page) => {
      const file = path.join(scratch, 'lanterns.05h');
      writeFileSync(file, wrongPicture);
      await (await page.$('#pick')).uploadFile(file);
    },
  };
  for (const way of Object.keys(giveFile)) {
    test(`a picture of the wrong size (${way}) is refused in words and never sticks`, async () => {
      const page = await open('autoplay&program=lenses');
      try {
        await waitInPage(page, () => window.lanternsStats.shownRefresh > 10);
        await giveFile[way](page);
        await waitInPage(page, () => window.lanternsMessages.shown.length > 0);
        assert.deepEqual((await pageMessages(page)).shown, ['lanterns.05h: 1,000 bytes; a picture file has 307,208 bytes']);
        await sleep(300);
        assert.deepEqual(await page.evaluate(() => [window.lanternsStats.runs, window.lanternsStats.running]), [1, true]);
        const sample = readFileSync(path.join(path.dirname(nativeRunner), 'data', 'LANTERNS.05H'));
        await dropFiles(page, [{ name: 'moor.pic', bytes: sample }]);
        await waitInPage(page, () => window.lanternsStats.runs === 2 && window.lanternsStats.shownRefresh > 10);
        assert.deepEqual((await pageMessages(page)).shown, ['moor.pic: taken as the picture file']);
        await page.click('#end-show');
        await waitInPage(page, () => !window.lanternsStats.running);
        assert.equal(await page.evaluate(() => window.lanternsStats.exitCode), 0);
        await page.click('#again');
        await waitInPage(page, () => window.lanternsStats.runs === 3 && window.lanternsStats.shownRefresh > 10);
      } finally {
        await page.close();
      }
    });
  }
});
