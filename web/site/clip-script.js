// A person's clip or animated GIF turned into the stroke script: the browser
// decodes the frames (ImageDecoder for a GIF, the video element for a clip)
// and hands each, with its time, to the show's module, where the same C++ as
// `lanterns script make` makes the script. The script becomes the visitor's
// own LANTERNS.04H, played by the next run and offered to keep.
//
// For a GIF the frames and times are those the native command reads, so the
// script is the same to the byte: frames composited as the format has them,
// laid over black, exact; times counted in the format's hundredths of a
// second. A clip's frames are drawn no larger than 480 on the short side, as
// the native decoder brings video down.
import { isGif } from './file-sniffer.js';
import { offerMade } from './made-files.js';

// Video is brought down to this many rows (or columns) before the window.
const kWorkingSide = 480;
// A clip plays this much faster than its own speed while its frames are read.
const kReadingRate = 2;

function frameCanvas(width, height) {
  const canvas = typeof OffscreenCanvas === 'function' ? new OffscreenCanvas(width, height)
    : Object.assign(document.createElement('canvas'), { width, height });
  const context = canvas.getContext('2d', { alpha: false, willReadFrequently: true });
  return { canvas, context };
}

// One making in the module: frames go in, the script and its figures come
// out; its problems are said naming the input.
class Making {
  constructor(show, fit, shownName) {
    this.shownName = shownName;
    this.making = show.scriptMaking(fit);
  }

  wants(seconds) { return this.making.wants(seconds); }

  // Draws `image` at `width`x`height` on black and hands its pixels over.
  add(image, width, height, timeSeconds, durationSeconds, smooth) {
    const { context } = this.drawing && this.drawing.width === width && this.drawing.height === height
      ? this.drawing : (this.drawing = { ...frameCanvas(width, height), width, height });
    context.imageSmoothingEnabled = smooth;
    context.imageSmoothingQuality = 'high';
    context.fillStyle = '#000';
    context.fillRect(0, 0, width, height);
    context.drawImage(image, 0, 0, width, height);
    const pixels = context.getImageData(0, 0, width, height).data;
    if (!this.making.addFrame(pixels, width, height, timeSeconds, durationSeconds)) {
      throw new Error(`${this.shownName}: ${this.making.problem()}`);
    }
  }

  // { bytes, figures }; throws an Error in words when nothing could be made.
  make(holds) {
    const made = this.making.make(holds);
    if (!made) throw new Error(`${this.shownName}: ${this.making.problem()}`);
    return made;
  }

  end() { this.making.end(); }
}

// The GIF's frames into the making, as the native reader has them: each
// starts where the one before ended, in hundredths of a second, and each
// time is those hundredths times 0.01, the double the native one is.
// Returns whether the frames ran out before the pass wanted no more.
async function readGif(decoder, count, making) {
  let hundredths = 0;
  for (let index = 0; index < count; index += 1) {
    const { image } = await decoder.decode({ frameIndex: index });
    try {
      const time = hundredths * 0.01;
      if (!making.wants(time)) return false;
      const lasting = Math.round((image.duration ?? 0) / 10000);
      making.add(image, image.displayWidth, image.displayHeight, time, lasting * 0.01, false);
      hundredths += lasting;
    } finally {
      image.close();
    }
  }
  return true;
}

// An open GIF decoder and its frame count; throws an Error in words naming
// the file when the browser cannot decode it.
async function openGif(bytes, shownName) {
  try {
    const decoder = new ImageDecoder({ data: bytes, type: 'image/gif', colorSpaceConversion: 'none' });
    await decoder.tracks.ready;
    await decoder.completed;
    return { decoder, count: decoder.tracks.selectedTrack.frameCount };
  } catch (error) {
    throw new Error(`${shownName}: this browser cannot decode this GIF`);
  }
}

function scaledDown(width, height) {
  const shorter = Math.min(width, height);
  if (shorter <= kWorkingSide) return { width, height };
  return { width: Math.max(1, Math.round(width * kWorkingSide / shorter)),
           height: Math.max(1, Math.round(height * kWorkingSide / shorter)) };
}

// A video element playing the clip, once it knows its size.
async function openClip(bytes, shownName) {
  const video = document.createElement('video');
  video.muted = true;
  video.playsInline = true;
  video.style.cssText = 'position:fixed;width:1px;height:1px;opacity:0;pointer-events:none';
  video.src = URL.createObjectURL(new Blob([bytes]));
  document.body.append(video);
  const opened = await new Promise((resolve) => {
    video.addEventListener('loadeddata', () => resolve(true), { once: true });
    video.addEventListener('error', () => resolve(false), { once: true });
  });
  if (!opened) throw new Error(`${shownName}: this browser cannot play this clip`);
  if (!video.videoWidth || !video.videoHeight) throw new Error(`${shownName}: holds no video`);
  if (typeof video.requestVideoFrameCallback !== 'function') {
    throw new Error(`${shownName}: this browser cannot read the frames of a clip`);
  }
  return video;
}

function closeClip(video) {
  video.pause();
  URL.revokeObjectURL(video.src);
  video.remove();
}

// The clip's frames into the making as it plays, each said to last to the
// clip's end (so that the input ends there). Returns whether the clip ended
// before the pass wanted no more.
async function readClip(video, making, shownName) {
  const { width, height } = scaledDown(video.videoWidth, video.videoHeight);
  const length = Number.isFinite(video.duration) ? video.duration : 0;
  return new Promise((resolve, reject) => {
    let last = -1;
    const shown = (now, metadata) => {
      try {
        if (!making.wants(metadata.mediaTime)) { resolve(false); return; }
        if (metadata.mediaTime > last) {
          last = metadata.mediaTime;
          making.add(video, width, height, last, Math.max(0, length - last), true);
        }
        video.requestVideoFrameCallback(shown);
      } catch (error) {
        reject(error);
      }
    };
    video.requestVideoFrameCallback(shown);
    video.addEventListener('ended', () => resolve(true), { once: true });
    video.addEventListener('error', () => reject(new Error(`${shownName}: this browser cannot play this clip`)),
                           { once: true });
    video.playbackRate = kReadingRate;
    video.play().catch(reject);
  });
}

// The stroke script of an animated GIF (`gif`, opened) or of the clip in
// `bytes`: { bytes, figures }. `fit` shows the input whole, else it fills
// the window and is cropped.
async function makeStrokeScript(show, { gif, bytes }, shownName, fit) {
  const making = new Making(show, fit, shownName);
  try {
    let ranOut;
    if (gif) {
      ranOut = await readGif(gif.decoder, gif.count, making);
    } else {
      const video = await openClip(bytes, shownName);
      try { ranOut = await readClip(video, making, shownName); } finally { closeClip(video); }
    }
    return making.make(!ranOut);
  } finally {
    making.end();
  }
}

// The entry of the page's table of file kinds for clips and animated GIFs.
// A GIF of one frame is an image: `imageKind` takes it. What is made becomes
// the visitor's own script.
export function clipKind(imageKind) {
  return {
    what: 'a clip',
    limitBytes: (facts) => facts.limits.clipBytes,
    async take(bytes, name, show, facts, ownFiles) {
      // Where the browser cannot read a GIF's frames, it is a picture.
      const gif = isGif(bytes) && typeof ImageDecoder === 'function' ? await openGif(bytes, name) : null;
      if (isGif(bytes) && !(gif?.count > 1)) {
        gif?.decoder.close();
        if (bytes.length > imageKind.limitBytes(facts)) throw new Error(`${name}: larger than an image the page takes`);
        return imageKind.take(bytes, name, show, facts, ownFiles);
      }
      let made;
      try {
        made = await makeStrokeScript(show, { gif, bytes }, name, false);
      } finally {
        gif?.decoder.close();
      }
      const { bytes: script, figures } = made;
      ownFiles.setData(facts.scriptFile, script, `the stroke script made from ${name}`);
      offerMade(facts.scriptFile, script, name);
      return `${name}: the strokes play it now (as ${facts.scriptFile}, which you can save): ` +
        `${figures.pass1Frames} frames, ${figures.strokes.toLocaleString('en')} strokes, ` +
        `playing time ${figures.playingSeconds} s; its edges follow it at ${figures.edgesCorrelation} ` +
        `(brightness ${figures.glowCorrelation})` + (figures.longPass ? `; ${figures.longPass}` : '');
    },
  };
}
