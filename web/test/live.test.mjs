// The page as a person meets it: the picture on the canvas, the start
// screen, keys, a hidden tab, and files of their own.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { dropFiles, launch, nativeFrames, nativeRunner, pageMessages, readPng, serve, waitInPage } from './support.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const digest = (bytes) => createHash('sha1').update(bytes).digest('hex');

describe('live page', () => {
  let server, browser, scratch;
  before(async () => {
    server = await serve();
    browser = await launch();
    scratch = mkdtempSync(path.join(os.tmpdir(), 'lanterns-live-'));
  });
  after(async () => {
    await browser?.close();
    server?.close();
    rmSync(scratch, { recursive: true, force: true });
  });

  async function open(query, viewport = { width: 640, height: 480 }) {
    const page = await browser.newPage();
    await page.setViewport(viewport);
    await page.goto(`${server.url}?${query}`);
    return page;
  }

  test('the canvas shows the native frame of the same refresh, scaled 5 by 6', async () => {
    const frames = path.join(scratch, 'frames');
    await nativeFrames(['run', 'lenses'], frames);
    const page = await open('autoplay&program=lenses', { width: 1600, height: 1200 });
    try {
      await waitInPage(page, () => window.lanternsStats.shownRefresh > 140);
      // The refresh and the canvas in one go, between two of the run's steps.
      const shown = await page.evaluate(() => {
        const canvas = document.getElementById('screen');
        const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        return { refresh: window.lanternsStats.shownRefresh, width: canvas.width,
                 height: canvas.height, pixels: Array.from(pixels) };
      });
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
      assert.equal(digest(Buffer.from(shown.pixels)), digest(expected), `refresh ${shown.refresh}`);
    } finally {
      await page.close();
    }
  });

  test('the start key is not the show\'s; a key then ends the show with the end screen', async () => {
    const page = await open('autoplay-off');
    try {
      await sleep(300);
      assert.equal(await page.evaluate(() => window.lanternsStats.runs), 0);  // the start screen
      await page.keyboard.press('Enter');
      await waitInPage(page, () => window.lanternsStats.shownRefresh > 140);
      assert.equal(await page.evaluate(() => window.lanternsStats.running), true);
      await page.keyboard.down('Shift');  // alone, no keystroke
      await page.keyboard.press('F12');  // the browser's
      await sleep(300);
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

  test('a hidden tab pauses the show, which resumes where it was', async () => {
    const page = await open('autoplay&program=lenses');
    let other = null;
    try {
      await waitInPage(page, () => window.lanternsStats.shownRefresh > 70);
      other = await browser.newPage();
      await other.bringToFront();
      await waitInPage(page, () => document.hidden);
      const hidden = await page.evaluate(() => window.lanternsStats.shownRefresh);
      await sleep(1500);
      assert.ok(await page.evaluate(() => window.lanternsStats.shownRefresh) <= hidden + 1);
      await page.bringToFront();
      await sleep(500);
      const resumed = await page.evaluate(() => window.lanternsStats.shownRefresh);
      // Half a second on: about 35 refreshes, not the 140 of the time away.
      assert.ok(resumed > hidden && resumed < hidden + 70, `${hidden} -> ${resumed}`);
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
