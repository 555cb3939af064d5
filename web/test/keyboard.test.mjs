// The page by keyboard and to assistive technology: the start screen is a
// button, Tab and Shift+Tab move among the controls (never starting or
// ending the show), the show's keys come from the picture, which has focus
// after the start, and every control is reachable and named.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { siteInBrowser, sleep, waitInPage } from './support.mjs';

describe('keyboard', () => {
  const site = siteInBrowser();

  async function open(query) {
    const page = await site.browser.newPage();
    await page.setViewport({ width: 640, height: 480 });
    await page.goto(`${site.server.url}?${query}`);
    await waitInPage(page, () => window.lanternsStats.startScreenMs !== null || window.lanternsStats.runs > 0);
    return page;
  }
  const focused = (page) => page.evaluate(() => document.activeElement.id || document.activeElement.tagName);

  test('Tab moves among the controls and never starts or ends the show; keys on the picture go to the show', async () => {
    const page = await open('program=lenses');
    try {
      assert.equal(await focused(page), 'start');
      await page.keyboard.press('Tab');
      assert.equal(await focused(page), 'pause');
      await page.keyboard.down('Shift');
      await page.keyboard.press('Tab');
      await page.keyboard.up('Shift');
      assert.equal(await focused(page), 'start');
      await sleep(300);
      assert.equal(await page.evaluate(() => window.lanternsStats.runs), 0);
      await page.keyboard.press('Enter');
      await waitInPage(page, () => window.lanternsStats.shownRefresh > 70);
      assert.equal(await focused(page), 'screen');
      const order = [];
      for (let i = 0; i < 5; ++i) {
        await page.keyboard.press('Tab');
        order.push(await focused(page));
      }
      assert.deepEqual(order, ['pause', 'mute', 'fullscreen', 'end-show', 'pick']);
      await page.keyboard.down('Shift');
      await page.keyboard.press('Tab');
      await page.keyboard.up('Shift');
      assert.equal(await focused(page), 'end-show');
      await page.keyboard.press('KeyQ');  // a control's key, not the show's
      await sleep(300);
      assert.equal(await page.evaluate(() => window.lanternsStats.running), true);
      await page.focus('#screen');
      await page.keyboard.press('KeyQ');
      await waitInPage(page, () => !window.lanternsStats.running, 30000);
      assert.equal(await focused(page), 'again');
    } finally {
      await page.close();
    }
  });

  test('on the start screen a control keeps its keys: Enter on Mute mutes, Space on Files opens the chooser', async () => {
    const page = await open('program=lenses');
    try {
      await page.focus('#mute');
      await page.keyboard.press('Enter');
      assert.equal(await page.$eval('#mute', (element) => element.textContent), 'Unmute');
      await page.keyboard.press('KeyQ');
      await page.focus('#pick');
      const [chooser] = await Promise.all([page.waitForFileChooser({ timeout: 5000 }), page.keyboard.press('Space')]);
      await chooser.cancel();
      assert.equal(await page.evaluate(() => window.lanternsStats.runs), 0, 'no start from a control');
      await page.focus('#start');
      await page.keyboard.press('KeyQ');
      await waitInPage(page, () => window.lanternsStats.runs === 1);
    } finally {
      await page.close();
    }
  });

  test('every control is a named element of the accessibility tree, the picture and the file picker too', async () => {
    const page = await open('program=lenses');
    try {
      const tree = await page.accessibility.snapshot({ interestingOnly: true });
      const nodes = [];
      const walk = (node) => { nodes.push(node); (node.children || []).forEach(walk); };
      walk(tree);
      const named = (role, name) => nodes.some((node) => node.role === role && node.name.startsWith(name));
      assert.ok(named('button', 'Lanterns'), 'the start button');
      for (const name of ['Pause', 'Mute', 'Fullscreen', 'End']) assert.ok(named('button', name), name);
      assert.ok(nodes.some((node) => node.name.startsWith('Your own files')), 'the file picker');
      assert.ok(nodes.some((node) => node.name.startsWith('The show.')), 'the picture');
    } finally {
      await page.close();
    }
  });

  test('?mute starts muted, and the button says Unmute', async () => {
    const page = await open('mute&program=lenses');
    try {
      assert.equal(await page.$eval('#mute', (element) => element.textContent), 'Unmute');
      await page.click('#start');
      await waitInPage(page, () => window.lanternsStats.audioState === 'running');
      assert.equal(await page.evaluate(() => window.lanternsStats.muted), true);
      await page.click('#mute');
      assert.equal(await page.$eval('#mute', (element) => element.textContent), 'Mute');
      assert.equal(await page.evaluate(() => window.lanternsStats.muted), false);
    } finally {
      await page.close();
    }
  });
});
