// The visitor's own files, taken for what they are by their content: a
// photo becomes the picture file through the runner's own mapping (for a PNG
// byte for byte what `lanterns picture` makes), picture files, stroke
// scripts and modules are taken, anything else is refused aloud; a file or
// URL beyond what its kind can be is refused before it is read; and a
// picture URL is a photo too, in check mode as well.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';
import { dropFiles, nativeDigests, nativeRunner, pageMessages, readPng, siteInBrowser, waitInPage } from './support.mjs';

const run = promisify(execFile);
const photograph = '/usr/share/backgrounds/picosdeeuropa_by_Aitzol_Berasategi.jpg';
const sampleFolder = path.join(path.dirname(nativeRunner), 'data');

// An image made by ffmpeg from the photograph (or a filter graph).
async function image(dir, name, args) {
  const file = path.join(dir, name);
  await run('ffmpeg', ['-v', 'error', '-y', ...args, '-frames:v', '1', file]);
  return file;
}

// The native picture file of an image, as `lanterns picture` makes it.
async function nativePicture(dir, file) {
  const out = path.join(dir, `${path.basename(file)}.05H`);
  await run(nativeRunner, ['picture', file, out]);
  return readFileSync(out);
}

// A JPEG with an EXIF orientation: an APP1 segment after its start marker.
function withOrientation(jpeg, orientation) {
  const tiff = Buffer.from([0x4D, 0x4D, 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1,
                            0, orientation, 0, 0, 0, 0, 0, 0]);
  const body = Buffer.concat([Buffer.from('Exif\0\0', 'latin1'), tiff]);
  const length = Buffer.alloc(2);
  length.writeUInt16BE(body.length + 2);
  return Buffer.concat([jpeg.subarray(0, 2), Buffer.from([0xFF, 0xE1]), length, body, jpeg.subarray(2)]);
}

describe('own files', () => {
  // What the server answers beyond the site; the photo's PNG is made before the first test.
  const extra = {};
  const site = siteInBrowser(extra);
  let scratch;
  const served = {};  // path -> bytes sent, for the answers that stream
  function streaming(total, withLength) {
    return (request, response) => {
      served[request.url] = 0;
      response.writeHead(200, withLength ? { 'Content-Length': total } : {});
      const chunk = Buffer.alloc(1 << 16);
      Buffer.from('Extended Module: ').copy(chunk);
      const more = () => {
        while (served[request.url] < total) {
          served[request.url] += chunk.length;
          if (!response.write(chunk)) { response.once('drain', more); return; }
        }
        response.end();
      };
      response.on('close', () => response.destroy());
      more();
    };
  }
  before(async () => {
    scratch = mkdtempSync(path.join(os.tmpdir(), 'lanterns-files-'));
    const png = await image(scratch, 'photo.png', ['-i', photograph, '-vf', 'scale=800:-1']);
    Object.assign(extra, {
      '/mine/photo.png': readFileSync(png),
      '/big/tune.xm': streaming(300 << 20, true),
      '/endless/tune.xm': streaming(300 << 20, false),
    });
  });
  after(async () => {
    rmSync(scratch, { recursive: true, force: true });
  });

  async function open(query = 'autoplay&program=lenses') {
    const page = await site.browser.newPage();
    await page.setViewport({ width: 640, height: 480 });
    await page.goto(`${site.server.url}?${query}`);
    await waitInPage(page, () => window.lanternsStats.runs === 1 || window.lanternsResult);
    return page;
  }
  // The picture file the page offers to save.
  const madePicture = async (page) => Buffer.from(await page.evaluate(async () =>
    [...new Uint8Array(await (await fetch(document.querySelector('#made a').href)).arrayBuffer())]));

  test('a PNG becomes the picture file, byte for byte as natively, and the show plays it', async () => {
    const kinds = { rgb: [], alpha: ['-vf', "format=rgba,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='mod(X+Y,256)'"],
                    deep: ['-pix_fmt', 'rgb48be'], grey: ['-pix_fmt', 'gray'] };
    const page = await open();
    try {
      let runs = 1;
      for (const [kind, args] of Object.entries(kinds)) {
        const file = await image(scratch, `${kind}.png`, ['-i', path.join(scratch, 'photo.png'), ...args]);
        await dropFiles(page, [{ name: `${kind}.png`, bytes: readFileSync(file) }]);
        runs += 1;
        await waitInPage(page, (count) => window.lanternsStats.runs === count && window.lanternsStats.running, 60000, runs);
        assert.deepEqual((await pageMessages(page)).shown,
                         [`${kind}.png: your photo is in the show now (the globes and the rolling picture)`]);
        assert.ok((await madePicture(page)).equals(await nativePicture(scratch, file)), kind);
      }
      assert.equal(await page.$eval('#made a', (link) => link.download), 'LANTERNS.05H');
    } finally {
      await page.close();
    }
  });

  test('a photo is turned as the browser shows it (EXIF orientation)', async () => {
    // White on the left, black on the right; turned a quarter clockwise, white on top.
    const file = await image(scratch, 'halves.jpg', ['-f', 'lavfi', '-i',
      'color=white:s=64x48,drawbox=x=32:y=0:w=32:h=48:color=black:t=fill']);
    const page = await open();
    try {
      await dropFiles(page, [{ name: 'turned.jpg', bytes: withOrientation(readFileSync(file), 6) }]);
      await waitInPage(page, () => window.lanternsStats.runs === 2);
      writeFileSync(path.join(scratch, 'TURNED.05H'), await madePicture(page));
      await run(nativeRunner, ['picture', '--to-png', path.join(scratch, 'TURNED.05H'), path.join(scratch, 'turned.png')]);
      const { width, height, rgba } = readPng(path.join(scratch, 'turned.png'));
      const light = (top) => {
        let sum = 0;
        for (let y = top; y < top + height / 4; ++y) for (let x = 0; x < width; ++x) sum += rgba[(y * width + x) * 4];
        return sum / (width * height / 4);
      };
      assert.ok(light(0) > 200 && light(height * 3 / 4) < 50, `top ${light(0)}, bottom ${light(height * 3 / 4)}`);
    } finally {
      await page.close();
    }
  });

  test('files given at once are each taken or refused aloud', async () => {
    const text = Buffer.from('not for the show\n');
    const files = [
      ['moor.pic', readFileSync(path.join(sampleFolder, 'LANTERNS.05H')), 'moor.pic: taken as the picture file'],
      ['rise.scr', readFileSync(path.join(sampleFolder, 'LANTERNS.04H')), 'rise.scr: taken as the stroke script'],
      ['tune.xm', readFileSync(path.join(path.dirname(nativeRunner), 'lanterns-tune.xm')), 'tune.xm: the music now'],
      ['notes.txt', text, 'notes.txt: not an image, a module, a picture file (307,208 bytes) or a stroke script ' +
                          '(324,104 bytes), so the show leaves it aside'],
      ['empty', Buffer.alloc(0), 'empty: not an image, a module, a picture file (307,208 bytes) or a stroke script ' +
                                 '(324,104 bytes), so the show leaves it aside'],
      ['LANTERNS.04H', Buffer.alloc(5000), 'LANTERNS.04H: 5,000 bytes; a stroke script has 324,104 bytes'],
      ['fake.png', Buffer.concat([Buffer.from('\x89PNG\r\n\x1A\n', 'latin1'), text]),
       // Refused in the native tool's words: the module decodes PNG files with its decoders.
       'fake.png: cannot decode this PNG image (for[20]: invalid chunk type)'],
    ];
    for (const [name, args] of [['p.webp', []], ['p.gif', []], ['p.avif', ['-c:v', 'libaom-av1', '-still-picture', '1']]]) {
      const file = await image(scratch, name, ['-i', path.join(scratch, 'photo.png'), '-vf', 'scale=320:-1', ...args]);
      files.push([name, readFileSync(file), `${name}: your photo is in the show now (the globes and the rolling picture)`]);
    }
    const page = await open();
    try {
      await dropFiles(page, files.map(([name, bytes]) => ({ name, bytes })));
      await waitInPage(page, () => window.lanternsStats.runs === 2 && window.lanternsStats.running, 60000);
      assert.deepEqual((await pageMessages(page)).shown, files.map(([, , said]) => said));
    } finally {
      await page.close();
    }
  });

  test('files given on the start screen wait for the start, which plays them with sound', async () => {
    const page = await site.browser.newPage();
    try {
      await page.setViewport({ width: 640, height: 480 });
      await page.goto(`${site.server.url}?program=lenses`);
      await waitInPage(page, () => window.lanternsStats.startScreenMs !== null);
      await dropFiles(page, [{ name: 'moor.pic', bytes: readFileSync(path.join(sampleFolder, 'LANTERNS.05H')) }]);
      await waitInPage(page, () => window.lanternsMessages.shown.length > 0);
      assert.deepEqual((await pageMessages(page)).shown, ['moor.pic: taken as the picture file']);
      assert.equal(await page.evaluate(() => window.lanternsStats.runs), 0);
      await page.click('#start');
      await waitInPage(page, () => window.lanternsStats.runs === 1 && window.lanternsStats.audioState === 'running');
    } finally {
      await page.close();
    }
  });

  test('a file or URL beyond what its kind can be is refused before it is read', async () => {
    const page = await open();
    try {
      // A module's first bytes on 65 MiB: only those are read.
      const tune = readFileSync(path.join(path.dirname(nativeRunner), 'lanterns-tune.xm'));
      await page.evaluate((start) => {
        window.readBytes = [];
        const read = Blob.prototype.arrayBuffer;
        Blob.prototype.arrayBuffer = function () { window.readBytes.push(this.size); return read.call(this); };
        const header = new Uint8Array(start);
        const file = new File([header, new Uint8Array((65 << 20) - header.length)], 'huge.xm');
        const transfer = new DataTransfer();
        transfer.items.add(file);
        document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      }, [...tune.subarray(0, 4096)]);
      await waitInPage(page, () => window.lanternsMessages.shown.length > 0);
      assert.deepEqual((await pageMessages(page)).shown, ['huge.xm: 65 MiB, larger than a module the page takes (64 MiB)']);
      assert.ok(Math.max(...await page.evaluate(() => window.readBytes)) <= 4096);
      assert.equal(await page.evaluate(() => window.lanternsStats.running), true);
    } finally {
      await page.close();
    }
    // A module URL that says it is 300 MiB, and one that never says and goes on.
    for (const [folder, size] of [['big', '300 MiB'], ['endless', 'more than 64 MiB']]) {
      const other = await open(`autoplay&program=lenses&music=${folder}/tune.xm`);
      try {
        await waitInPage(other, () => window.lanternsStats.shownRefresh > 10);
        assert.deepEqual((await pageMessages(other)).shown,
                         [`music=${folder}/tune.xm is ${size}, larger than a module can be (64 MiB); the show plays its own tune`]);
        assert.ok(served[`/${folder}/tune.xm`] < (folder === 'big' ? 16 : 80) << 20, `${served[`/${folder}/tune.xm`]} bytes sent`);
      } finally {
        await other.close();
      }
    }
  });

  test('picture=URL is made the picture as a dropped photo is, in check mode too', async () => {
    const native = await nativePicture(scratch, path.join(scratch, 'photo.png'));
    const page = await open('autoplay&program=lenses&picture=mine/photo.png');
    try {
      await waitInPage(page, () => window.lanternsStats.shownRefresh > 10);
      assert.ok((await madePicture(page)).equals(native));
    } finally {
      await page.close();
    }
    // Natively: the picture in the current folder, the sample for the rest.
    const folder = mkdtempSync(path.join(scratch, 'cwd-'));
    writeFileSync(path.join(folder, 'LANTERNS.05H'), native);
    const expected = await nativeDigests(['run', 'lenses', '--key-at', '3'], null, folder);
    const check = await site.browser.newPage();
    try {
      await check.goto(`${site.server.url}?check&program=lenses&key-at=3&picture=mine/photo.png`);
      await check.waitForFunction('window.lanternsResult', { timeout: 600000, polling: 200 });
      const result = await check.evaluate(() => window.lanternsResult);
      assert.equal(result.exitCode, expected.exitCode);
      assert.deepEqual(result.digests, expected.digests);
    } finally {
      await check.close();
    }
  });
});
