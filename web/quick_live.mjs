import { launch, serve } from './test/support.mjs';
const server = await serve(process.argv[2]);
const browser = await launch();
const page = await browser.newPage();
await page.setViewport({ width: 800, height: 600 });
page.on('console', (m) => console.log('console:', m.text()));
page.on('pageerror', (e) => console.log('pageerror:', e.message));
await page.goto(server.url + '?' + (process.argv[3] || ''));
await new Promise((r) => setTimeout(r, 500));
await page.mouse.click(400, 300);
for (let i = 0; i < 6; ++i) {
  await new Promise((r) => setTimeout(r, 1000));
  const s = await page.evaluate(() => ({ lat: [sound?.audio.outputLatency, sound?.audio.baseLatency, sound?.audio.state], ...window.lanternsStats, offsetsMs: window.lanternsStats.offsetsMs.slice(-3), n: window.lanternsStats.offsetsMs.length }));
  console.log(JSON.stringify(s));
}
await page.screenshot({ path: '/tmp/web_live.png' });
await browser.close(); server.close();
