// What a file is, by its content: its first bytes and its size, never its
// name. The one place that tells the page's kinds of file apart; pure, so
// that node tests it without a browser.

function startsWith(head, bytes, at = 0) {
  if (typeof bytes === 'string') bytes = [...bytes].map((char) => char.charCodeAt(0));
  return head.length >= at + bytes.length && bytes.every((byte, i) => head[at + i] === byte);
}

// The brands of an ISO file-type box ("ftyp" at offset 4), within `head`.
function isoBrands(head) {
  if (head.length < 8 || !startsWith(head, 'ftyp', 4)) return null;
  const boxEnd = Math.min(head.length, new DataView(head.buffer, head.byteOffset, head.byteLength).getUint32(0));
  const brands = [];
  for (let at = 8; at + 4 <= boxEnd; at += 4) brands.push(String.fromCharCode(...head.subarray(at, at + 4)));
  return brands;
}

const kPngSignature = [0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A];
const kStillBrands = ['avif', 'avis', 'heic', 'heix', 'mif1'];

export function isGif(head) {
  return startsWith(head, 'GIF87a') || startsWith(head, 'GIF89a');
}

// The formats the show's module decodes itself, as the native tool does.
export function isPngOrJpeg(head) {
  return startsWith(head, [0xFF, 0xD8, 0xFF]) || startsWith(head, kPngSignature);
}

// The image formats browsers decode: JPEG, PNG, GIF, WebP, AVIF.
export function isImage(head) {
  if (isPngOrJpeg(head) || isGif(head)) return true;
  if (startsWith(head, 'RIFF') && startsWith(head, 'WEBP', 8)) return true;
  const brands = isoBrands(head);
  return brands !== null && (brands.includes('avif') || brands.includes('avis'));
}

// Containers of video a browser plays: Matroska/WebM, Ogg, ISO (MP4, MOV)
// but not its still-image brands.
export function isClip(head) {
  if (startsWith(head, [0x1A, 0x45, 0xDF, 0xA3]) || startsWith(head, 'OggS')) return true;
  const brands = isoBrands(head);
  return brands !== null && !brands.some((brand) => kStillBrands.includes(brand));
}

// The kind of a file of `size` bytes whose first bytes are `head`, as the
// page takes it: 'clip' (a video, or a GIF, which may be animated), 'image',
// 'picture' (the picture file), 'script' (the stroke script), 'module', or
// null. `facts`: { pictureBytes, scriptBytes }, the data files' exact sizes;
// `mayBeModule(head, size)`: the player's own test of a module's header.
export function sniff(head, size, facts, mayBeModule) {
  if (isGif(head) || isClip(head)) return 'clip';
  if (isImage(head)) return 'image';
  if (size === facts.pictureBytes) return 'picture';
  if (size === facts.scriptBytes) return 'script';
  if (mayBeModule(head, size)) return 'module';
  return null;
}
