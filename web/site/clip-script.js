// A person's clip or animated GIF turned into the stroke script: made in a
// worker (clip-worker.js) by the same C++ as `lanterns script make`, which
// reads a GIF itself and takes a clip's frames as WebCodecs decodes them
// (demuxed with Mediabunny: MP4, MOV, Matroska, WebM), so that a GIF, or an
// H.264 or VP9 clip, gives the command's script to the byte in every
// browser that decodes it. The script becomes the visitor's own
// LANTERNS.04H, played by the next run and offered to keep.
import { offerMade } from './made-files.js';

const kScriptName = 'LANTERNS.04H';
// The page holds the whole clip in memory while it decodes it.
const kClipLimitBytes = 256 << 20;

function startsWith(head, text, at = 0) {
  return [...text].every((char, i) => head[at + i] === char.charCodeAt(0));
}

function isGif(head) {
  return startsWith(head, 'GIF87a') || startsWith(head, 'GIF89a');
}

// Containers of video the page reads: Matroska/WebM, ISO (MP4, MOV) but
// not its still-image brands.
function isClip(head) {
  if (head[0] === 0x1A && head[1] === 0x45 && head[2] === 0xDF && head[3] === 0xA3) return true;
  if (!startsWith(head, 'ftyp', 4)) return false;
  const boxEnd = Math.min(head.length, new DataView(head.buffer, head.byteOffset).getUint32(0));
  for (let at = 8; at + 4 <= boxEnd; at += 4) {
    if (['avif', 'avis', 'heic', 'heix', 'mif1'].some((brand) => startsWith(head, brand, at))) return false;
  }
  return true;
}

// The script made in a worker of its own (clip-worker.js), so that the
// page's thread never waits on the decoding or the making: resolves to the
// worker's answer (clip-worker.js says what it is), or throws its error in
// words naming the file.
function makeInWorker(bytes, shownName, fit) {
  const whole = bytes.byteOffset === 0 && bytes.byteLength === bytes.buffer.byteLength;
  const buffer = whole ? bytes.buffer : bytes.slice().buffer;
  const worker = new Worker('clip-worker.js');
  return new Promise((resolve, reject) => {
    worker.onmessage = ({ data }) => {
      if (data.error) reject(new Error(`${shownName}: ${data.error}`)); else resolve(data);
    };
    worker.onerror = (event) => {
      event.preventDefault();
      reject(new Error(`${shownName}: the clip's worker failed (${event.message})`));
    };
    worker.postMessage({ bytes: buffer, fit }, [buffer]);
  }).finally(() => worker.terminate());
}

// The entry of the page's table of file kinds for clips and animated GIFs.
// A GIF of one frame is an image: `imageKind` takes it. What is made goes
// into `ownFiles` as the visitor's own script.
export function clipKind(imageKind, ownFiles) {
  return {
    what: 'a clip',
    matches: (head) => isGif(head) || isClip(head),
    limitBytes: () => kClipLimitBytes,
    async take(bytes, name, lanterns, known) {
      const made = await makeInWorker(bytes, name, false);
      // A GIF of one image is a picture.
      if (made.still) {
        if (made.bytes.length > imageKind.limitBytes(known)) throw new Error(`${name}: larger than an image the page takes`);
        return imageKind.take(made.bytes, name, lanterns, known);
      }
      const { bytes: script, figures } = made;
      ownFiles.data.set(kScriptName, script);
      ownFiles.names.set(kScriptName, `the stroke script made from ${name}`);
      offerMade(kScriptName, script, name);
      return `${name}: the strokes play it now (as ${kScriptName}, which you can save): ` +
        `${figures.pass1Frames} frames, ${figures.strokes.toLocaleString('en')} strokes, ` +
        `playing time ${figures.playingSeconds} s; its edges follow it at ${figures.edgesCorrelation} ` +
        `(brightness ${figures.glowCorrelation})` + (figures.longPass ? `; ${figures.longPass}` : '');
    },
  };
}
