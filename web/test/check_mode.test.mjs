// The page's check mode plays every part and the whole show exactly as the
// native runner does: the same exit code and the same digest of every
// latched image that differs from the one before.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { launch, nativeDigests, serve } from './support.mjs';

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
  let server, browser;
  before(async () => { server = await serve(); browser = await launch(); });
  after(async () => { await browser?.close(); server?.close(); });

  for (const spec of runs) {
    test(`${words(spec).join(' ')} equals the native digests`, async () => {
      const page = await browser.newPage();
      try {
        const [native] = await Promise.all([
          nativeDigests(words(spec)),
          page.goto(`${server.url}?${query(spec)}`),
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
