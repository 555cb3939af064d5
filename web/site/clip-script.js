// A person's clip or animated GIF turned into the stroke script: made in a
// worker (clip-worker.js) by the same C++ as `lanterns script make`, which
// reads a GIF itself and takes a clip's frames as WebCodecs decodes them
// (demuxed with Mediabunny: MP4, MOV, Matroska, WebM), so that a GIF, or an
// H.264 or VP9 clip, gives the command's script to the byte in every
// browser that decodes it, and the page's thread never waits on the
// decoding or the making. The script becomes the visitor's own
// LANTERNS.04H, played by the next run and offered to keep.
import { isGif } from './file-sniffer.js';
import { offerMade } from './made-files.js';

// The worker's answer (clip-worker.js says what it is), or its error in
// words naming the file. The bytes go over to it and, for a GIF of one
// image, come back.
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
    worker.postMessage({ bytes: buffer, fit, gif: isGif(bytes) }, [buffer]);
  }).finally(() => worker.terminate());
}

// The entry of the page's table of file kinds for clips and animated GIFs.
// A GIF of one frame is an image: `imageKind` takes it. What is made becomes
// the visitor's own script.
export function clipKind(imageKind) {
  return {
    what: 'a clip',
    limitBytes: (facts) => facts.limits.clipBytes,
    async take(bytes, name, show, facts, ownFiles) {
      const yours = isGif(bytes) ? 'GIF' : 'clip';  // before the bytes go to the worker
      const made = await makeInWorker(bytes, name, false);
      if (made.still) {
        if (made.bytes.length > imageKind.limitBytes(facts)) throw new Error(`${name}: larger than an image the page takes`);
        return imageKind.take(made.bytes, name, show, facts, ownFiles);
      }
      const { bytes: script, figures } = made;
      ownFiles.setData(facts.scriptFile, script, `the stroke script made from ${name}`);
      // The figures `script make` prints, for whoever looks: on the save
      // link and the console.
      const detail = `${figures.pass1Frames} frames, ${figures.strokes.toLocaleString('en')} strokes, ` +
        `playing time ${figures.playingSeconds} s; its edges follow it at ${figures.edgesCorrelation} ` +
        `(brightness ${figures.glowCorrelation})`;
      console.info(`${name}: ${detail}`);
      offerMade(facts.scriptFile, script, name, 'Save your animation for the show', detail);
      return `${name}: your ${yours} plays as the glowing animation now (${Math.round(figures.playingSeconds)} s)`;
    },
  };
}
