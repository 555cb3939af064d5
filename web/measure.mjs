// Prints the page's figures: its weight file by file, raw and as brotli; the
// bytes of a first visit on the wire; the time to its first paint, to the
// start prompt (ready to start) and to its first picture, on a local server
// and on a throttled network (1.5 Mbit/s, 150 ms latency) served
// precompressed; check mode's time for the whole show beside the native
// runner's headless run; the renderer process's share of a core, the
// distinct images a second, the underruns and the picture/sound offsets of
// a part played with sound at three canvas sizes, beside the floor's shares; and, over the whole show
// with sound, where the sound stands against each picture as it is put up,
// and how often the output ran dry; the time the page takes to make the
// stroke script of a dropped 10 s GIF, beside `lanterns script make`'s;
// saving the whole show as a video, its time beside the show's length and
// the native --record's, and its size.
// Run after web/build.sh: node web/measure.mjs [--quick | --playing]
// [--software-compositing] (--quick leaves out check mode, the whole show
// and the video; --playing measures only the playing beside the floor; the page is composited through the graphics processor,
// SwiftShader in headless Chromium, unless --software-compositing says
// otherwise).
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { launch, nativeRunner, serve, siteDir } from './test/support.mjs';

const quick = process.argv.includes('--quick');
// --playing: the playing figures beside the floor alone.
const playingOnly = process.argv.includes('--playing');
const kMeasuredSeconds = 12;
const mb = (bytes) => `${(bytes / 1e6).toFixed(3)} MB`;

function files(folder) {
  return readdirSync(folder).flatMap((name) => {
    const full = path.join(folder, name);
    return statSync(full).isDirectory() ? files(full) : [full];
  });
}

// The sizes of a WebAssembly module's code and data sections.
function wasmSections(bytes) {
  const sizes = { code: 0, data: 0 };
  let at = 8;
  const leb = () => {
    let value = 0, shift = 0, byte = 0;
    do { byte = bytes[at++]; value += (byte & 0x7F) * 2 ** shift; shift += 7; } while (byte & 0x80);
    return value;
  };
  while (at < bytes.length) {
    const id = bytes[at++];
    const size = leb();
    if (id === 10) sizes.code = size;
    if (id === 11) sizes.data = size;
    at += size;
  }
  return sizes;
}

function printWeights() {
  let raw = 0, packed = 0;
  for (const file of files(siteDir).filter((name) => !/\.(br|gz)$/.test(name)).sort()) {
    const bytes = readFileSync(file);
    const brotli = zlib.brotliCompressSync(bytes, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
    raw += bytes.length;
    packed += brotli;
    const sections = file.endsWith('.wasm') ? wasmSections(bytes) : null;
    console.log(`  ${path.relative(siteDir, file).padEnd(28)} ${String(bytes.length).padStart(9)} raw ${String(brotli).padStart(9)} brotli` +
                (sections ? ` (code ${sections.code}, data ${sections.data})` : ''));
  }
  console.log(`page weight: ${mb(raw)} raw, ${mb(packed)} brotli`);
}

// The percentile `fraction` of `values`.
function percentile(values, fraction) {
  const sorted = values.slice().sort((a, b) => a - b);
  return sorted.length === 0 ? NaN : sorted[Math.floor(fraction * (sorted.length - 1))];
}

// A page of its own, with the network throttled when `network` is given; in
// `context`, or in a new one that has seen nothing yet (a first visit).
async function openPage(browser, url, { network = null, viewport = { width: 1280, height: 720 }, context = null } = {}) {
  const page = await (context || await browser.createBrowserContext()).newPage();
  await page.setViewport(viewport);
  const session = await page.createCDPSession();
  await session.send('Network.enable');
  await session.send('Network.setCacheDisabled', { cacheDisabled: true });
  if (network) await session.send('Network.emulateNetworkConditions', { offline: false, ...network });
  let wire = 0;
  session.on('Network.loadingFinished', (event) => { wire += event.encodedDataLength; });
  await page.goto(url);
  return { page, wireBytes: () => wire };
}

async function closePage(page) {
  const context = page.browserContext();
  await page.close();
  if (context !== page.browser().defaultBrowserContext()) await context.close();
}

async function measureLoad(browser, url, name, { network = null, context = null } = {}) {
  const field = url.includes('autoplay') ? 'firstImageMs' : 'startScreenMs';
  const { page, wireBytes } = await openPage(browser, url, { network, context });
  await page.waitForFunction((name) => window.lanternsStats[name] !== null, { polling: 20, timeout: 120000 }, field);
  const { ready, paint, making } = await page.evaluate((name) => ({
    ready: window.lanternsStats[name],
    paint: performance.getEntriesByName('first-contentful-paint')[0]?.startTime,
    making: window.lanternsStats.makingMs,
  }), field);
  console.log(`${name}: first paint ${paint?.toFixed(0)} ms, ` +
              `${field === 'startScreenMs' ? 'ready to start' : 'first image'} ${ready.toFixed(0)} ms ` +
              `(the bundled files ${making == null ? 'fetched' : `made or taken from the cache in ${making.toFixed(0)} ms`}), ` +
              `${mb(wireBytes())} on the wire`);
  return page;
}

async function measureLoading(browser, server) {
  const throttled = { latency: 150, downloadThroughput: 1.5e6 / 8, uploadThroughput: 1.5e6 / 8 };
  for (const [name, network] of [['loopback', null], ['1.5 Mbit/s, 150 ms', throttled]]) {
    for (const query of ['', 'autoplay']) {
      await closePage(await measureLoad(browser, `${server.url}?${query}`, `${name}, first visit, ${query || 'start screen'}`, { network }));
    }
  }
  // A second visit: the made files from the browser's cache, the site from
  // the service worker.
  const first = await measureLoad(browser, server.url, 'loopback, first visit, start screen');
  // The service worker comes a few seconds after the page is ready (a site
  // without one has none to wait for).
  await first.evaluate(() => Promise.race([navigator.serviceWorker?.ready,
                                           new Promise((resolve) => setTimeout(resolve, 15000))]));
  const context = first.browserContext();
  await first.close();
  await closePage(await measureLoad(browser, server.url, 'loopback, second visit, start screen', { context }));
}

// The CPU time of the browser's processes of each kind, in seconds.
async function cpuSeconds(browser) {
  const session = await browser.target().createCDPSession();
  const { processInfo } = await session.send('SystemInfo.getProcessInfo');
  await session.detach();
  const byType = {};
  for (const { type, cpuTime } of processInfo) byType[type] = (byType[type] || 0) + cpuTime;
  return byType;
}

// The CPU shares of a page playing at `viewport`, over kMeasuredSeconds
// once it has shown 140 refreshes; `start` starts it.
async function measureShares(browser, url, viewport, start) {
  const { page } = await openPage(browser, url, { viewport, context: browser.defaultBrowserContext() });
  await page.waitForFunction(() => window.lanternsStats.startScreenMs !== null, { timeout: 120000 });
  await start(page);
  await page.waitForFunction(() => window.lanternsStats.shownRefresh > 140, { timeout: 60000 });
  const before = await cpuSeconds(browser);
  const first = await page.evaluate(() => ({ offsets: window.lanternsStats.offsetsMs.length,
                                             underruns: window.lanternsStats.underruns }));
  await new Promise((resolve) => setTimeout(resolve, kMeasuredSeconds * 1000));
  const after = await cpuSeconds(browser);
  const last = await page.evaluate(() => ({ offsets: window.lanternsStats.offsetsMs,
                                            underruns: window.lanternsStats.underruns,
                                            canvas: [document.querySelector('canvas').width,
                                                     document.querySelector('canvas').height] }));
  await page.close();
  const share = (type) => 100 * ((after[type] || 0) - (before[type] || 0)) / kMeasuredSeconds;
  return { renderer: share('renderer'), gpu: share('GPU'), browser: share('browser'), canvas: last.canvas,
           offsets: last.offsets.slice(first.offsets).map(Math.abs), underruns: last.underruns - first.underruns };
}

// The page playing a part with sound at three canvas sizes, each beside the
// floor (web/measure/floor.html: the least a WebGL 2 presenter of the same
// job does, a 320x200 index texture and a palette drawn once an animation
// frame at the canvas size, a tone from an audio worklet) in the same
// browser: the page's CPU shares and theirs over the floor's.
async function measurePlaying(browser, server) {
  const sizes = [{ width: 1280, height: 720, deviceScaleFactor: 1 },
                 { width: 1920, height: 1080, deviceScaleFactor: 1 },
                 { width: 1920, height: 1080, deviceScaleFactor: 2 }];
  for (const viewport of sizes) {
    const shown = await measureShares(browser, `${server.url}?program=lenses`, viewport, (page) => page.click('#start'));
    const floor = await measureShares(browser, `${server.url}measure/floor.html`, viewport,
                                      (page) => page.mouse.click(10, 10));
    const percent = (value) => `${value.toFixed(0)}%`;
    const times = (page, least) => `${(page / least).toFixed(2)}x`;
    console.log(`lenses at a ${shown.canvas.join('x')} canvas: renderer ${percent(shown.renderer)} of a core ` +
                `(GPU process ${percent(shown.gpu)}, browser ${percent(shown.browser)}), ` +
                `${(shown.offsets.length / kMeasuredSeconds).toFixed(1)} distinct images/s, ` +
                `${shown.underruns} underruns, |offset| 95% ${percentile(shown.offsets, 0.95).toFixed(1)} ms; ` +
                `floor renderer ${percent(floor.renderer)}, GPU process ${percent(floor.gpu)}: ` +
                `the page ${times(shown.renderer, floor.renderer)} and ${times(shown.gpu, floor.gpu)} the floor`);
  }
}

async function measureCheckMode(browser, server) {
  const page = await browser.newPage();
  await page.goto(`${server.url}?check`);
  await page.waitForFunction('window.lanternsResult', { timeout: 600000, polling: 100 });
  const seconds = await page.evaluate(() => window.lanternsResult.seconds);
  await page.close();
  // Natively as check mode runs: the digests of every distinct image included.
  const digests = path.join(os.tmpdir(), `lanterns-measure-${process.pid}.txt`);
  const started = process.hrtime.bigint();
  execFileSync(nativeRunner, ['show', '--headless', '--mute', '--digests', digests], { stdio: 'ignore' });
  const native = Number(process.hrtime.bigint() - started) / 1e9;
  rmSync(digests);
  console.log(`whole show: check mode ${seconds.toFixed(2)} s, native --headless --digests ${native.toFixed(2)} s`);
}

async function measureWholeShow(browser, server) {
  const live = await browser.newPage();
  await live.goto(server.url);
  await live.waitForFunction(() => window.lanternsStats.startScreenMs !== null, { timeout: 120000 });
  await live.click('#start');
  await live.waitForFunction(() => window.lanternsStats.runs === 1 && !window.lanternsStats.running,
                             { timeout: 600000, polling: 500 });
  const { offsets, underruns } = await live.evaluate(() => ({ offsets: window.lanternsStats.offsetsMs,
                                                               underruns: window.lanternsStats.underruns }));
  await live.close();
  const at = (fraction) => percentile(offsets, fraction).toFixed(1);
  const beyond = offsets.filter((offset) => Math.abs(offset) >= 1000 / 70.086).length;
  console.log(`picture/sound offset over the whole show: median ${at(0.5)} ms, 1% ${at(0.01)}, 5% ${at(0.05)}, ` +
              `95% ${at(0.95)}, 99% ${at(0.99)}, range ${at(0)}..${at(1)} ms; ${beyond} of ${offsets.length} ` +
              `pictures a refresh or more apart; ${underruns} underruns`);
}

async function measureSavingVideo(browser, server) {
  const page = await browser.newPage();
  await page.goto(`${server.url}?save-video`);
  await page.waitForFunction(() => window.lanternsVideo && !('progress' in window.lanternsVideo),
                             { timeout: 900000, polling: 500 });
  const made = await page.evaluate(() => ({ ...window.lanternsVideo, base64: undefined,
                                            bytes: Math.floor((window.lanternsVideo.base64 || '').length * 3 / 4) }));
  await page.close();
  if (made.error) throw new Error(`save-video: ${made.error}`);
  const file = path.join(os.tmpdir(), `lanterns-measure-${process.pid}.mp4`);
  const started = process.hrtime.bigint();
  execFileSync(nativeRunner, ['show', '--record', file], { stdio: 'ignore' });
  const native = Number(process.hrtime.bigint() - started) / 1e9;
  const show = Number(execFileSync('ffprobe', ['-v', 'error', '-show_entries', 'format=duration', '-of', 'csv=p=0', file]));
  const nativeBytes = statSync(file).size;
  rmSync(file);
  console.log(`whole show saved as video: ${made.seconds.toFixed(1)} s for ${show.toFixed(1)} s of show ` +
              `(${(show / made.seconds).toFixed(2)} times real time), ${mb(made.bytes)} (${made.mimeType}); ` +
              `native --record ${native.toFixed(1)} s, ${mb(nativeBytes)}`);
}

// A 10 s GIF (320x240, 25 frames a second, moving colours) dropped on the
// page: the time from the drop to the page's word that the strokes play it.
async function measureClipScript(browser, server, gif) {
  const page = await browser.newPage();
  await page.goto(`${server.url}?autoplay&program=lenses`);
  await page.waitForFunction(() => window.lanternsStats.runs === 1, { timeout: 120000 });
  const ms = await page.evaluate(async () => {
    const bytes = await (await fetch('measure/ten.gif')).arrayBuffer();
    const transfer = new DataTransfer();
    transfer.items.add(new File([bytes], 'ten.gif'));
    const started = performance.now();
    document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    while (window.lanternsMessages.shown.length === 0) await new Promise((resolve) => setTimeout(resolve, 20));
    return performance.now() - started;
  });
  const said = await page.evaluate(() => window.lanternsMessages.shown.join(' | '));
  await page.close();
  const started = process.hrtime.bigint();
  execFileSync(nativeRunner, ['script', 'make', gif, `${gif}.04H`], { stdio: 'ignore' });
  const native = Number(process.hrtime.bigint() - started) / 1e9;
  console.log(`stroke script of a 10 s GIF: page ${(ms / 1000).toFixed(2)} s, native script make ${native.toFixed(2)} s (${said})`);
}

if (!playingOnly) printWeights();
const scratch = mkdtempSync(path.join(os.tmpdir(), 'lanterns-measure-'));
const gif = path.join(scratch, 'ten.gif');
execFileSync('ffmpeg', ['-v', 'error', '-f', 'lavfi', '-i', 'testsrc2=s=320x240:r=25:d=10', gif]);
const floorPage = readFileSync(new URL('measure/floor.html', import.meta.url));
const server = await serve(undefined, {
  '/measure/ten.gif': readFileSync(gif),
  '/measure/floor.html': (request, response) => response.writeHead(200, { 'Content-Type': 'text/html' }).end(floorPage),
});
const browser = await launch({ gpu: !process.argv.includes('--software-compositing') });
try {
  if (!playingOnly) await measureLoading(browser, server);
  await measurePlaying(browser, server);
  if (!playingOnly) await measureClipScript(browser, server, gif);
  if (!quick && !playingOnly) {
    await measureCheckMode(browser, server);
    await measureWholeShow(browser, server);
    await measureSavingVideo(browser, server);
  }
} finally {
  await browser.close();
  server.close();
  rmSync(scratch, { recursive: true, force: true });
}
