// What goes wrong is shown on the page in the visitor's terms (the URL or
// file as they gave it, the URL's parameters), over the picture or the end
// screen until dismissed; a bad optional parameter is said and left out, and
// the show plays. The runner's own line is kept beside it.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { describe, test } from 'node:test';
import { pageMessages, siteInBrowser, waitInPage } from './support.mjs';

const photograph = readFileSync('/usr/share/backgrounds/picosdeeuropa_by_Aitzol_Berasategi.jpg');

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
