// What goes wrong is shown on the page in the visitor's terms (the URL or
// file as they gave it, the URL's parameters), over the picture or the end
// screen until dismissed; a bad optional parameter is said and left out, and
// the show plays. The runner's own line is kept beside it.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { describe, test } from 'node:test';
import { dropFiles, pageMessages, siteInBrowser, waitInPage } from './support.mjs';

const photograph = readFileSync('/usr/share/backgrounds/picosdeeuropa_by_Aitzol_Berasategi.jpg');
// A PNG wider than any image the show takes.
const wide = execFileSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', 'color=s=17000x8', '-frames:v', '1',
                                     '-f', 'image2pipe', '-c:v', 'png', '-']);

describe('messages', () => {
  const site = siteInBrowser({ '/mine/bridge.jpg': photograph });

  async function open(query) {
    const page = await site.browser.newPage();
    await page.setViewport({ width: 640, height: 480 });
    await page.goto(`${site.server.url}?autoplay&${query}`);
    return page;
  }
  const endShown = (page) => page.$eval('#end', (element) => !element.classList.contains('hidden'));

  const programs = 'opening, lenses, vectors, strokes, closing';
  const cases = [
    { query: 'program=bogus', plays: false,
      shown: [`program=bogus: there is no such part; the parts are ${programs}`],
      runner: [`lanterns: unknown program bogus (the programs: ${programs})`] },
    { query: 'program=lenses&data=mine/', plays: false,
      shown: ['data=mine/: LANTERNS.04H could not be fetched (404 Not Found)',
              'data=mine/: LANTERNS.05H could not be fetched (404 Not Found)',
              'The lenses part stopped: Cannot open file (LANTERNS.05H: no such file in data=mine/)'],
      runner: ['lanterns: lenses: Cannot open file (LANTERNS.05H: no such file in /data)'] },
    { query: 'program=lenses&music=mine/bridge.jpg', plays: true,
      shown: ['music=mine/bridge.jpg: not a module the player can play (error loading file); the show plays its own tune'],
      runner: [] },
    { query: 'program=lenses&picture=mine/gone.png', plays: true,
      shown: ['picture=mine/gone.png could not be fetched (404 Not Found); the show plays with its own picture'],
      runner: [] },
  ];
  for (const { query, plays, shown, runner } of cases) {
    test(`${query}: ${plays ? 'said, and the show plays' : 'said over the end screen'}`, async () => {
      const page = await open(query);
      try {
        await waitInPage(page, () => window.lanternsMessages.shown.length > 0 &&
                                     (window.lanternsStats.shownRefresh > 10 || !window.lanternsStats.running));
        await waitInPage(page, plays ? () => window.lanternsStats.shownRefresh > 10
                                     : () => !document.getElementById('end').classList.contains('hidden'));
        const messages = await pageMessages(page);
        assert.deepEqual(messages.shown, shown);
        assert.deepEqual(messages.runner, runner);
        assert.equal(messages.visible, true);
        assert.equal(await endShown(page), !plays);
      } finally {
        await page.close();
      }
    });
  }

  // Said as a visitor thinks of it: a part that is none before any click,
  // an image too big, a renderer named; the end screen's one "Save as
  // video", none after a run that could not play.
  test('a bad program= is said on the start screen, before any click', async () => {
    const page = await site.browser.newPage();
    try {
      await page.goto(`${site.server.url}?program=bogus`);
      await waitInPage(page, () => window.lanternsStats.startScreenMs !== null);
      assert.equal(await page.$eval('#start-text', (element) => element.textContent),
                   `program=bogus: there is no such part; the parts are ${programs}.`);
    } finally {
      await page.close();
    }
  });

  const visibleSaves = (page) => page.evaluate(() => [...document.querySelectorAll('#save-video, #save-video-end')]
    .filter((button) => button.offsetParent !== null).length);

  test('the end screen offers "Save as video" once, and not after a run that could not play', async () => {
    for (const [query, saves] of [['program=lenses&key-at=0.5', 1], ['program=lenses&data=mine/', 0]]) {
      const page = await open(query);
      try {
        await waitInPage(page, () => window.lanternsStats.runs === 1 && !window.lanternsStats.running &&
                                     !document.getElementById('end').classList.contains('hidden'), 30000);
        assert.equal(await visibleSaves(page), saves, query);
      } finally {
        await page.close();
      }
    }
  });

  test('renderer=webgl1 is honoured, a renderer that is none said; an image too big said as such', async () => {
    let page = await open('program=lenses&renderer=webgl1');
    try {
      await waitInPage(page, () => window.lanternsStats.shownRefresh > 0);
      assert.equal(await page.evaluate(() => window.lanternsStats.renderer), 'webgl');
    } finally {
      await page.close();
    }
    page = await open('program=lenses&renderer=vulkan');
    try {
      await waitInPage(page, () => window.lanternsStats.shownRefresh > 0);
      assert.deepEqual((await pageMessages(page)).shown,
                       ['renderer=vulkan: not a renderer (webgl2, webgl1, 2d); the page draws with webgl2']);
      await dropFiles(page, [{ name: 'wide.png', bytes: wide }]);
      await waitInPage(page, () => window.lanternsMessages.shown.length > 1);
      assert.equal((await pageMessages(page)).shown.at(-1), 'wide.png: that image is too big (17000x8 pixels; the show ' +
                   'takes at most 16384 pixels a side, 60 megapixels in all)');
    } finally {
      await page.close();
    }
  });

  test('a bad key-at is said and left out; the good one ends the show; the message stays until dismissed', async () => {
    const page = await open('program=lenses&key-at=soon&key-at=1');
    try {
      await waitInPage(page, () => window.lanternsStats.runs === 1 && !window.lanternsStats.running, 30000);
      const { exitCode, shownRefresh } = await page.evaluate(() => window.lanternsStats);
      assert.equal(exitCode, 0);
      assert.ok(shownRefresh < 140, `ended at refresh ${shownRefresh}, not by the key at 1 s`);
      const messages = await pageMessages(page);
      assert.deepEqual(messages.shown, ['key-at=soon: not a time in seconds, so no key is pressed for it']);
      assert.equal(messages.visible, true);
      assert.equal(await endShown(page), true);
      await page.click('#messages button');
      assert.equal((await pageMessages(page)).visible, false);
    } finally {
      await page.close();
    }
  });
});
