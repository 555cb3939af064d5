// The page as it loads: the bundled files it makes are the native build's,
// byte for byte; it says how far it has got and starts only once it can, a
// start while loading included; it plays offline once visited, installs,
// and says what to do when opened from a file.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { cpSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { describe, test } from 'node:test';
import { nativeRunner, serve, siteDir, siteInBrowser, waitInPage } from './support.mjs';

const sha1 = (bytes) => createHash('sha1').update(bytes).digest('hex');
const nativeBin = path.dirname(nativeRunner);

// A page in a context of its own whose link has the given latency (ms) and
// speed (bits a second) both ways.
async function pageOnSlowLink(browser, latency, bitsPerSecond) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const session = await page.createCDPSession();
  await session.send('Network.enable');
  await session.send('Network.emulateNetworkConditions',
                     { offline: false, latency, downloadThroughput: bitsPerSecond / 8, uploadThroughput: bitsPerSecond / 8 });
  return { context, page };
}

describe('loading', () => {
  const site = siteInBrowser();

  test('the tune and the sample data made in the page are the native build\'s', async () => {
    const page = await site.browser.newPage();
    try {
      await page.goto(site.server.url);
      await waitInPage(page, () => window.lanternsStats.startScreenMs !== null);
      const made = await page.evaluate(async () => {
        const digests = {};
        for (const file of ['/tune/lanterns-tune.xm', '/sample/LANTERNS.05H', '/sample/LANTERNS.04H']) {
          const digest = await crypto.subtle.digest('SHA-1', window.lanternsModule.FS.readFile(file));
          digests[file] = [...new Uint8Array(digest)].map((byte) => byte.toString(16).padStart(2, '0')).join('');
        }
        return digests;
      });
      assert.deepEqual(made, {
        '/tune/lanterns-tune.xm': sha1(readFileSync(path.join(nativeBin, 'lanterns-tune.xm'))),
        '/sample/LANTERNS.05H': sha1(readFileSync(path.join(nativeBin, 'data/LANTERNS.05H'))),
        '/sample/LANTERNS.04H': sha1(readFileSync(path.join(nativeBin, 'data/LANTERNS.04H'))),
      });
    } finally {
      await page.close();
    }
  });

  test('a progress bar from the first paint, the prompt once ready, and a click while loading starts then', async () => {
    const { context, page } = await pageOnSlowLink(site.browser, 100, 4e6);
    try {
      await page.goto(site.server.url, { waitUntil: 'domcontentloaded' });
      const first = await page.evaluate(() => ({
        text: document.getElementById('start-text').textContent,
        progress: !document.getElementById('progress').classList.contains('hidden'),
      }));
      assert.deepEqual(first, { text: 'loading…', progress: true });
      await waitInPage(page, () => window.lanternsStats.loadedBytes > 0);
      await page.click('#start');
      await waitInPage(page, () => window.lanternsStats.shownRefresh > 0);
      const { readyMs, firstImageMs, startScreenMs } = await page.evaluate(() => window.lanternsStats);
      assert.ok(readyMs > 0 && firstImageMs >= readyMs, `ready ${readyMs}, first image ${firstImageMs}`);
      assert.equal(startScreenMs, null);  // the prompt never showed: the show started instead
    } finally {
      await context.close();
    }
  });

  test('on a slow link a click before the page\'s scripts are there still starts the show', async () => {
    const { context, page } = await pageOnSlowLink(site.browser, 150, 1.5e6);
    try {
      // The start button is there from the first bytes of the page; its
      // scripts come after.
      const loaded = page.goto(`${site.server.url}?program=lenses`, { waitUntil: 'domcontentloaded' });
      await page.waitForSelector('#start', { timeout: 60000 });
      await page.click('#start');
      assert.equal(await page.evaluate(() => typeof window.lanternsStats), 'undefined', 'the click came first');
      await loaded;
      await waitInPage(page, () => window.lanternsStats?.shownRefresh > 0, 120000);
    } finally {
      await context.close();
    }
  });

  test('once visited it plays with the server gone, and takes a new build when there is one', async () => {
    const copy = mkdtempSync(path.join(os.tmpdir(), 'lanterns-site-'));
    cpSync(siteDir, copy, { recursive: true });
    const own = await serve(copy);
    const context = await site.browser.createBrowserContext();
    const page = await context.newPage();
    try {
      await page.goto(`${own.url}?autoplay&program=lenses`);
      await waitInPage(page, () => window.lanternsStats.shownRefresh > 0);
      await page.evaluate(() => navigator.serviceWorker.ready);
      // A new build: another name, and a page that says so.
      const build = JSON.parse(readFileSync(path.join(copy, 'build.json'), 'utf8')).build;
      for (const name of readdirSync(copy).filter((file) => /\.(br|gz)$/.test(file))) rmSync(path.join(copy, name));
      for (const name of ['sw.js', 'build.json', 'index.html']) {
        const file = path.join(copy, name);
        let text = readFileSync(file, 'utf8').replaceAll(build, 'fedcba9876543210');
        if (name === 'index.html') text = text.replace('<head>', '<head><meta name="build" content="new">');
        writeFileSync(file, text);
      }
      await page.reload();
      await waitInPage(page, () => navigator.serviceWorker.controller &&
                                   navigator.serviceWorker.controller.scriptURL.endsWith('sw.js'));
      // The new worker has taken over once it has dropped the old build's
      // files, which it does when it becomes the active one.
      await page.waitForFunction(async (old) => {
        const names = await caches.keys();
        return names.includes('lanterns-site-fedcba9876543210') && !names.includes(`lanterns-site-${old}`) &&
               (await navigator.serviceWorker.getRegistration()).active?.state === 'activated';
      }, { polling: 100, timeout: 60000 }, build);
      own.close();
      await page.reload();
      await waitInPage(page, () => window.lanternsStats.shownRefresh > 70);
      assert.equal(await page.$eval('meta[name="build"]', (element) => element.content), 'new');
    } finally {
      await context.close();
      own.close();
      rmSync(copy, { recursive: true, force: true });
    }
  });

  test('opened from a file it says to serve it over http, and how', async () => {
    const page = await site.browser.newPage();
    try {
      await page.goto(`file://${path.join(siteDir, 'index.html')}`);
      assert.match(await page.$eval('#start-text', (element) => element.textContent),
                   /has to be served over http.*python3 -m http\.server/);
    } finally {
      await page.close();
    }
  });

  test('it can be installed: a manifest with icons of 192 and 512 pixels (and a maskable one), a favicon and a preview', async () => {
    const page = await site.browser.newPage();
    try {
      await page.goto(site.server.url);
      const head = await page.evaluate(() => ({
        manifest: document.querySelector('link[rel="manifest"]').href,
        icon: document.querySelector('link[rel="icon"]').href,
        image: document.querySelector('meta[property="og:image"]').content,
        title: document.querySelector('meta[property="og:title"]').content,
        description: document.querySelector('meta[name="description"]').content,
      }));
      const manifest = await (await fetch(head.manifest)).json();
      assert.equal(manifest.display, 'fullscreen');
      assert.equal(manifest.orientation, 'landscape');
      assert.ok(manifest.name && manifest.start_url);
      const sizeOf = (name) => {
        const bytes = readFileSync(path.join(siteDir, name));
        return `${bytes.readUInt32BE(16)}x${bytes.readUInt32BE(20)}`;
      };
      assert.deepEqual(manifest.icons.map(({ src, sizes, purpose }) => [sizes, sizeOf(src), purpose || 'any']),
                       [['192x192', '192x192', 'any'], ['512x512', '512x512', 'any'],
                        ['512x512', '512x512', 'maskable']]);
      // A maskable icon is opaque to its corners (a launcher shows no
      // transparency there): colour type RGBA, every alpha 255.
      const maskable = manifest.icons.find(({ purpose }) => purpose === 'maskable').src;
      const seeThrough = await page.evaluate(async (src) => {
        const bitmap = await createImageBitmap(await (await fetch(src)).blob());
        const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
        const context = canvas.getContext('2d');
        context.drawImage(bitmap, 0, 0);
        return context.getImageData(0, 0, bitmap.width, bitmap.height).data.filter((value, i) => i % 4 === 3 && value !== 255).length;
      }, maskable);
      assert.equal(seeThrough, 0, 'every pixel opaque');
      assert.equal(sizeOf(path.basename(new URL(head.icon).pathname)), '32x32');
      assert.equal(sizeOf(head.image), '1200x630');
      assert.ok(head.title && head.description);
    } finally {
      await page.close();
    }
  });
});
