// Prints the page's figures: its weight, raw and gzip-compressed; the time to
// its start screen and to its first picture on a local server; check mode's
// time for the whole show beside the native runner's headless run; and, over
// the whole show with sound, where the sound stands against each picture as
// it is put up, and how often the output ran dry.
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
// The start screen is the page's own text, seen at its first paint; it takes
// a click once the module is ready. With autoplay, the first picture.
for (const [query, field] of [['', 'startScreenMs'], ['autoplay', 'firstImageMs']]) {
  const page = await browser.newPage();
  await page.goto(`${server.url}?${query}`);
  await page.waitForFunction((name) => window.lanternsStats[name] !== null, { polling: 20 }, field);
  const { ready, paint } = await page.evaluate((name) => ({
    ready: window.lanternsStats[name],
    paint: performance.getEntriesByName('first-contentful-paint')[0]?.startTime,
  }), field);
  console.log(`${query || 'start screen'}: first paint ${paint.toFixed(0)} ms, ${field} ${ready.toFixed(0)} ms after navigation`);
  await page.close();
}
const page = await browser.newPage();
await page.goto(`${server.url}?check`);
await page.waitForFunction('window.lanternsResult', { timeout: 600000, polling: 100 });
const seconds = await page.evaluate(() => window.lanternsResult.seconds);
await page.close();

const live = await browser.newPage();
await live.goto(server.url);
await live.click('#start');
await live.waitForFunction(() => window.lanternsStats.runs === 1 && !window.lanternsStats.running,
                           { timeout: 600000, polling: 500 });
const { offsets, underruns } = await live.evaluate(() => ({ offsets: window.lanternsStats.offsetsMs,
                                                             underruns: window.lanternsStats.underruns }));
await browser.close();
server.close();
// Natively as check mode runs: the digests of every distinct image included.
const digests = path.join(os.tmpdir(), `lanterns-measure-${process.pid}.txt`);
const started = process.hrtime.bigint();
execFileSync(nativeRunner, ['show', '--headless', '--mute', '--digests', digests], { stdio: 'ignore' });
const native = Number(process.hrtime.bigint() - started) / 1e9;
rmSync(digests);
console.log(`whole show: check mode ${seconds.toFixed(2)} s, native --headless --digests ${native.toFixed(2)} s`);
const sorted = offsets.slice().sort((a, b) => a - b);
const at = (fraction) => sorted[Math.floor(fraction * (sorted.length - 1))].toFixed(1);
const beyond = offsets.filter((offset) => Math.abs(offset) >= 1000 / 70.086).length;
console.log(`picture/sound offset over the whole show: median ${at(0.5)} ms, 1% ${at(0.01)}, 5% ${at(0.05)}, ` +
            `95% ${at(0.95)}, 99% ${at(0.99)}, range ${at(0)}..${at(1)} ms; ${beyond} of ${sorted.length} ` +
            `pictures a refresh or more apart; ${underruns} underruns`);
