// The one sniffer: a file's kind by its first bytes and size, never its name.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { isClip, isImage, sniff } from '../../site/file-sniffer.js';

const facts = { pictureBytes: 64768, scriptBytes: 324104 };
const ascii = (text) => [...text].map((char) => char.charCodeAt(0));
const bytes = (...parts) => new Uint8Array(parts.flatMap((part) => (ArrayBuffer.isView(part) ? [...part] : part)));
const bigEndian = (value) => [value >>> 24, (value >>> 16) & 0xFF, (value >>> 8) & 0xFF, value & 0xFF];
// An ISO file-type box of `size` bytes naming these brands (major, minor version, compatible).
const ftyp = (brands, size = 8 + 4 * brands.length) =>
  bytes(bigEndian(size), ascii('ftyp'), ...brands.map((brand) => (brand === 0 ? [0, 0, 0, 0] : ascii(brand))));
const noModule = () => false;

test('the kinds by their first bytes', () => {
  const cases = [
    ['JPEG', bytes([0xFF, 0xD8, 0xFF, 0xE0]), 'image'],
    ['PNG', bytes([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]), 'image'],
    ['WebP', bytes(ascii('RIFF'), [1, 2, 3, 4], ascii('WEBP')), 'image'],
    ['AVIF among the compatible brands', ftyp(['mif1', 0, 'miaf', 'avif']), 'image'],
    ['a GIF, which may be animated', bytes(ascii('GIF89a')), 'clip'],
    ['an old GIF', bytes(ascii('GIF87a')), 'clip'],
    ['MP4', ftyp(['isom', 0, 'isom', 'avc1']), 'clip'],
    ['QuickTime', ftyp(['qt  ', 0]), 'clip'],
    ['WebM / Matroska', bytes([0x1A, 0x45, 0xDF, 0xA3, 0x9F]), 'clip'],
    ['Ogg', bytes(ascii('OggS'), [0]), 'clip'],
    // A still-image brand of the ISO format is no clip, and HEIC no image a browser decodes.
    ['HEIC', ftyp(['heic', 0, 'mif1', 'heic']), null],
    ['RIFF that is not WebP (a WAV)', bytes(ascii('RIFF'), [1, 2, 3, 4], ascii('WAVE')), null],
    ['a PNG cut short of its signature', bytes([0x89, 0x50, 0x4E]), null],
    ['nothing at all', bytes(), null],
  ];
  for (const [what, head, kind] of cases) assert.equal(sniff(head, 1000, facts, noModule), kind, what);
});

test('content before size: an image or a clip of a data file\'s exact size stays what it is', () => {
  assert.equal(sniff(bytes([0xFF, 0xD8, 0xFF]), facts.pictureBytes, facts, noModule), 'image');
  assert.equal(sniff(bytes(ascii('GIF89a')), facts.scriptBytes, facts, noModule), 'clip');
});

test('the data files by their exact sizes, then the player\'s own test of a module', () => {
  const text = bytes(ascii('plain text'));
  assert.equal(sniff(text, facts.pictureBytes, facts, noModule), 'picture');
  assert.equal(sniff(text, facts.scriptBytes, facts, noModule), 'script');
  assert.equal(sniff(text, facts.pictureBytes + 1, facts, noModule), null);
  const asked = [];
  const mayBeModule = (head, size) => { asked.push(size); return true; };
  assert.equal(sniff(text, facts.pictureBytes, facts, mayBeModule), 'picture');
  assert.equal(sniff(text, 5000, facts, mayBeModule), 'module');
  assert.deepEqual(asked, [5000], 'the module test is asked only of what no other kind takes');
});

test('a file-type box\'s brands are read within the box and the bytes read', () => {
  assert.equal(isImage(ftyp(['mif1', 0, 'avif'], 4096)), true, 'a box longer than the head');
  assert.equal(isImage(bytes(ftyp(['mif1', 0]), ascii('avif'))), false, 'a brand past the box\'s end');
  // A head cut inside the box's length field is no ISO file at all.
  assert.equal(isClip(bytes([0, 0, 0])), false);
});

test('a head that is a view into a larger buffer is read from its own start', () => {
  const buffer = bytes([0xAA, 0xBB, 0xCC, 0xDD], ftyp(['isom', 0, 'isom']));
  assert.equal(isClip(buffer.subarray(4)), true);
});
