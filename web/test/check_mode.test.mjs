// The page's check mode plays every part and the whole show exactly as the
// native runner does: the same exit code and the same digest of every
// latched image that differs from the one before.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { nativeDigests, siteInBrowser } from './support.mjs';

// A picture of the wrong size and a file that is no module, on the server.
const wrongPicture = Buffer.alloc(5000, 7);
const notAModule = Buffer.from('not a module at all');

const runs = [];
for (const program of [null, 'opening', 'lenses', 'vectors', 'strokes', 'closing']) {
  for (const key of [null, '2.5']) runs.push({ program, key });
}

function words({ program, key }) {
  const list = program ? ['run', program] : ['show'];
  if (key) list.push('--key-at', key);
  return list;
}

function query({ program, key }) {
  const params = new URLSearchParams({ check: '' });
  if (program) params.set('program', program);
  if (key) params.append('key-at', key);
  return params.toString();
}

describe('check mode', () => {
  const site = siteInBrowser({ '/mine/LANTERNS.05H': wrongPicture, '/mine/tune.xm': notAModule });
  let scratch;
  before(async () => {
    scratch = mkdtempSync(path.join(os.tmpdir(), 'lanterns-check-'));
  });
  after(async () => {
    rmSync(scratch, { recursive: true, force: true });
  });

  async function check(query) {
    const page = await site.browser.newPage();
    try {
      await page.goto(`${site.server.url}?check&${query}`);
      await page.waitForFunction('window.lanternsResult', { timeout: 600000, polling: 200 });
      return await page.evaluate(() => window.lanternsResult);
    } finally {
      await page.close();
    }
  }

  // The same folder and module natively, in `scratch`, as on the server
  // under mine/: a picture of the wrong size, no stroke script, no module.
  test('data=URL and music=URL mean what --data and --music mean', async () => {
    writeFileSync(path.join(scratch, 'LANTERNS.05H'), wrongPicture);
    writeFileSync(path.join(scratch, 'tune.xm'), notAModule);
    const cases = [
      { program: 'lenses', query: 'data=mine/', words: ['--data', scratch], exitCode: 1 },
      { program: 'strokes', query: 'data=/mine', words: ['--data', scratch], exitCode: 1 },
      { program: 'lenses', query: 'music=mine/tune.xm', words: ['--music', path.join(scratch, 'tune.xm')],
        exitCode: 2 },
    ];
    for (const { program, query, words, exitCode } of cases) {
      const stderr = {};
      const native = await nativeDigests(['run', program, ...words], stderr);
      const result = await check(`program=${program}&${query}`);
      assert.equal(native.exitCode, exitCode, query);
      assert.equal(result.exitCode, exitCode, query);
      assert.deepEqual(result.digests, native.digests, query);
      // The runner's own line, with the page's folders for the native ones.
      const line = stderr.text.trim().split('\n').at(-1);
      assert.deepEqual(result.messages.map((text) => text.replace(/\/(data|music)\b/, scratch)), [line], query);
    }
  });

  // A URL parameter is one word however many lines it holds: never the
  // option "--memory" hidden in a key time.
  test('a word with newlines in it stays one word', async () => {
    const word = '1\n--memory\n1';
    const stderr = {};
    const native = await nativeDigests(['run', 'lenses', '--key-at', word], stderr);
    const result = await check(`program=lenses&key-at=${encodeURIComponent(word)}`);
    assert.equal(native.exitCode, 2);
    assert.equal(result.exitCode, 2);
    assert.deepEqual(result.digests, []);
    assert.match(result.messages[0], /^lanterns: --key-at: not a time in seconds: 1$/);
    assert.equal(result.messages.join('\n'), stderr.text.trimEnd());
  });

  for (const run of runs) {
    test(`${words(run).join(' ')} equals the native digests`, async () => {
      const page = await site.browser.newPage();
      try {
        const [native] = await Promise.all([
          nativeDigests(words(run)),
          page.goto(`${site.server.url}?${query(run)}`),
        ]);
        await page.waitForFunction('window.lanternsResult', { timeout: 600000, polling: 200 });
        const result = await page.evaluate(() => window.lanternsResult);
        assert.equal(result.error, undefined);
        assert.equal(result.exitCode, native.exitCode);
        assert.ok(native.digests.length > 0);
        assert.deepEqual(result.digests, native.digests);
      } finally {
        await page.close();
      }
    });
  }
});
