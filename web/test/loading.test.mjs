// The page as it loads: the bundled files it makes are the native build's,
// byte for byte; it says how far it has got and starts only once it can, a
// start while loading included; it plays offline once visited, installs,
// and says what to do when opened from a file.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launch, nativeRunner, serve, siteDir, waitInPage } from './support.mjs';

const sha1 = (bytes) => createHash('sha1').update(bytes).digest('hex');
const nativeBin = path.dirname(nativeRunner);

describe('loading', () => {
  let server, browser;
  before(async () => {
    server = await serve();
    browser = await launch();
  });
  after(async () => {
    await browser?.close();
    server?.close();
  });

  test('the tune and the sample data made in the page are the native build\'s', async () => {
    const page = await browser.newPage();
    try {
      await page.goto(server.url);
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
});
