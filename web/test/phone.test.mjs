// The page on a phone (a touch viewport): the prompt says tap, the starting
// tap starts the sound, a tap on the picture shows the controls (each at
// least 44 CSS pixels) and does not end the show, End does, and a double tap
// toggles fullscreen, or, without the Fullscreen API, fills the viewport.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { siteInBrowser, sleep, waitInPage } from './support.mjs';

const phone = { width: 390, height: 700, hasTouch: true, isMobile: true };

describe('phone', () => {
  const site = siteInBrowser();

  async function open(query, setUp = null) {
    const page = await site.browser.newPage();
    await page.setViewport(phone);
    if (setUp) await page.evaluateOnNewDocument(setUp);
    await page.goto(`${site.server.url}?${query}`);
    return page;
  }
  const centre = { x: phone.width / 2, y: phone.height / 2 };
  async function doubleTap(page) {
    await page.touchscreen.tap(centre.x, centre.y);
    await sleep(80);
    await page.touchscreen.tap(centre.x, centre.y);
  }

  test('a tap starts the show with sound; a tap shows the controls and does not end it; End does', async () => {
    const page = await open('program=lenses');
    try {
      await waitInPage(page, () => window.lanternsStats.startScreenMs !== null);
      assert.equal(await page.$eval('#start-text', (element) => element.textContent), 'Tap to start');
      await page.touchscreen.tap(centre.x, centre.y);
      await waitInPage(page, () => window.lanternsStats.audioState === 'running' && window.lanternsStats.shownRefresh > 70);
      await page.touchscreen.tap(centre.x, centre.y);
      // The bar fades in; what it shows is read once it is there.
      await waitInPage(page, () => document.body.classList.contains('controls-shown') &&
                       getComputedStyle(document.getElementById('bar')).opacity === '1', 10000);
      const seen = await page.evaluate(() => ({
        shown: document.body.classList.contains('controls-shown'),
        opacity: getComputedStyle(document.getElementById('bar')).opacity,
        running: window.lanternsStats.running,
        sizes: [...document.querySelectorAll('#bar .control')].filter((element) => element.offsetParent).map((element) => {
          const box = element.getBoundingClientRect();
          return [element.textContent.trim(), box.width, box.height];
        }),
      }));
      assert.equal(seen.shown, true);
      assert.equal(seen.opacity, '1');
      assert.equal(seen.running, true);
      assert.deepEqual(seen.sizes.map(([name]) => name).slice(0, 5), ['Pause', 'Mute', 'Fullscreen', 'End', 'Files']);
      for (const [name, width, height] of seen.sizes) assert.ok(width >= 44 && height >= 44, `${name}: ${width}x${height}`);
      await page.tap('#end-show');
      await waitInPage(page, () => !window.lanternsStats.running, 30000);
      assert.equal(await page.evaluate(() => window.lanternsStats.exitCode), 0);
    } finally {
      await page.close();
    }
  });

  // Where there is no Fullscreen API (an iPhone), the picture fills the viewport.
  const withoutApi = () => {
    delete Element.prototype.requestFullscreen;
    delete Element.prototype.webkitRequestFullscreen;
    Object.defineProperty(Document.prototype, 'fullscreenEnabled', { get: () => false });
  };
  for (const [name, setUp] of [['the Fullscreen API', null], ['no Fullscreen API', withoutApi]]) {
    test(`a double tap toggles fullscreen (${name})`, async () => {
      const page = await open('autoplay&program=lenses', setUp);
      try {
        await waitInPage(page, () => window.lanternsStats.shownRefresh > 10);
        const state = () => page.evaluate(() => ({
          fullscreen: document.fullscreenElement !== null, filled: document.body.classList.contains('filled'),
          canvas: [document.getElementById('screen').getBoundingClientRect().width,
                   document.getElementById('screen').getBoundingClientRect().height],
          bar: getComputedStyle(document.getElementById('bar')).display,
          button: document.getElementById('fullscreen').textContent,
        }));
        await doubleTap(page);
        await waitInPage(page, () => document.getElementById('fullscreen').textContent === 'Leave fullscreen');
        const on = await state();
        assert.equal(on.button, 'Leave fullscreen');
        if (setUp) {
          assert.deepEqual([on.fullscreen, on.filled, on.bar], [false, true, 'none']);
          assert.deepEqual(on.canvas, [phone.width, phone.height]);
        } else {
          assert.equal(on.fullscreen, true);
        }
        await doubleTap(page);
        await waitInPage(page, () => document.getElementById('fullscreen').textContent === 'Fullscreen');
        const off = await state();
        assert.deepEqual([off.fullscreen, off.filled, off.button], [false, false, 'Fullscreen']);
        assert.equal(await page.evaluate(() => window.lanternsStats.running), true);
      } finally {
        await page.close();
      }
    });
  }
});
