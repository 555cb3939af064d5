// Prints the page's figures: its weight, raw and gzip-compressed; the time to
// its start screen and to its first picture on a local server; and check
// mode's time for the whole show beside the native runner's headless run.
// Run after web/build.sh: node web/measure.mjs
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { launch, nativeRunner, serve, siteDir } from './test/support.mjs';

function files(folder) {
  return readdirSync(folder).flatMap((name) => {
    const full = path.join(folder, name);
    return statSync(full).isDirectory() ? files(full) : [full];
  });
}

let raw = 0, packed = 0;
for (const file of files(siteDir)) {
  const bytes = readFileSync(file);
  raw += bytes.length;
  packed += zlib.gzipSync(bytes, { level: 9 }).length;
}
console.log(`page weight: ${(raw / 1e6).toFixed(2)} MB raw, ${(packed / 1e6).toFixed(2)} MB gzip -9`);

const server = await serve();
const browser = await launch();
for (const [query, field] of [['', 'startScreenMs'], ['autoplay', 'firstImageMs']]) {
  const page = await browser.newPage();
  await page.goto(`${server.url}?${query}`);
  await page.waitForFunction((name) => window.lanternsStats[name] !== null, { polling: 20 }, field);
  console.log(`${query || 'start screen'}: ${field} ${(await page.evaluate((name) => window.lanternsStats[name], field)).toFixed(0)} ms after navigation`);
  await page.close();
}
const page = await browser.newPage();
await page.goto(`${server.url}?check`);
await page.waitForFunction('window.lanternsResult', { timeout: 600000, polling: 100 });
const seconds = await page.evaluate(() => window.lanternsResult.seconds);
await browser.close();
server.close();
// Natively as check mode runs: the digests of every distinct image included.
const digests = path.join(os.tmpdir(), `lanterns-measure-${process.pid}.txt`);
const started = process.hrtime.bigint();
execFileSync(nativeRunner, ['show', '--headless', '--mute', '--digests', digests], { stdio: 'ignore' });
const native = Number(process.hrtime.bigint() - started) / 1e9;
rmSync(digests);
console.log(`whole show: check mode ${seconds.toFixed(2)} s, native --headless --digests ${native.toFixed(2)} s`);
