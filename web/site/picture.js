// The canvas: kept at the size of its box in device pixels, and given each
// new image the run hands over, unscaled, from the module's memory. WebGL 2
// draws it (gl-picture.js), WebGL 1 where there is no 2, the 2D canvas where
// there is neither (or where `renderer` names one of them, for the tests).
// Both scale as the window does, by a layout the module computes: a
// whole-number prescale with nearest sampling, then a linear stretch.
import { GlPicture } from './gl-picture.js';
import { keptLayout } from './picture-layout.js';
import { stats } from './stats.js';


// The same two steps on the 2D canvas: the image into a canvas of its own
// size, that prescaled into another without smoothing, and that stretched.
class CanvasPicture {
  constructor(canvas) {
    this.kind = '2d';
    this.context = canvas.getContext('2d', { alpha: false });
    this.source = document.createElement('canvas');
    this.prescaled = document.createElement('canvas');
    this.image = null;  // an ImageData of the source's size, reused
    this.colours = null;  // the palette as 32-bit pixels
  }
  sourceImage(width, height) {
    if (!this.image || this.image.width !== width || this.image.height !== height) {
      this.image = new ImageData(width, height);
      this.words = new Uint32Array(this.image.data.buffer);
      this.source.width = width;
      this.source.height = height;
    }
    return this.image;
  }
  uploadIndexed(indices, palette, width, height) {
    const image = this.sourceImage(width, height);
    if (!this.colours || this.colours.buffer !== palette.buffer) {
      this.colours = new Uint32Array(palette.buffer, palette.byteOffset, 256);
    }
    const colours = this.colours;
    const words = this.words;
    for (let i = 0; i < indices.length; ++i) words[i] = colours[indices[i]];
    this.source.getContext('2d').putImageData(image, 0, 0);
  }
  uploadRgba(pixels, width, height) {
    const image = this.sourceImage(width, height);
    image.data.set(pixels);
    this.source.getContext('2d').putImageData(image, 0, 0);
  }
  render(layout, sourceWidth, sourceHeight) {
    const width = sourceWidth * layout.prescaleX, height = sourceHeight * layout.prescaleY;
    if (this.prescaled.width !== width || this.prescaled.height !== height) {
      this.prescaled.width = width;
      this.prescaled.height = height;
    }
    const prescaled = this.prescaled.getContext('2d', { alpha: false });
    prescaled.imageSmoothingEnabled = false;
    prescaled.drawImage(this.source, 0, 0, width, height);
    const context = this.context;
    context.fillStyle = '#000';
    context.fillRect(0, 0, context.canvas.width, context.canvas.height);
    context.imageSmoothingEnabled = layout.smooth;
    context.imageSmoothingQuality = 'low';  // bilinear
    context.drawImage(this.prescaled, layout.x, layout.y, layout.width, layout.height);
  }
  busy() { return false; }
  read() {
    const canvas = this.context.canvas;
    return new Uint8Array(this.context.getImageData(0, 0, canvas.width, canvas.height).data.buffer);
  }
}

// The renderers `renderer` may name, each with the WebGL versions it tries.
const kRenderers = { webgl2: [2, 1], webgl1: [1], webgl: [1], '2d': [] };

function makeRenderer(canvas, named) {
  const tries = kRenderers[named] || [2, 1];
  for (const version of tries) {
    const made = GlPicture.create(canvas, version);
    if (made) return made;
  }
  return new CanvasPicture(canvas);
}

export class Picture {
  constructor(canvas, { renderer = null } = {}) {
    this.canvas = canvas;
    this.layoutOf = null;
    this.renderer = makeRenderer(canvas, renderer);
    // A `renderer` that names none, in words ('' for none or a good one).
    this.rendererProblem = renderer !== null && !(renderer in kRenderers)
      ? `renderer=${renderer}: not a renderer (webgl2, webgl1, 2d); the page draws with ${this.renderer.kind}` : '';
    this.renderer.onRestored = () => this.restore();
    stats.renderer = this.renderer.kind;
    // The last image, kept for a new canvas size and a restored context.
    this.screen = null;      // mode 13h's { width, height }, as the module says
    this.indices = null;
    this.palette = new Uint8Array(256 * 4);
    this.rgba = null;
    this.sourceSize = null;  // [width, height] of the last image; null before the first
    this.shownSize = null;   // that of the image put up
    this.indexed = false;    // whether that was a mode 13h image
    this.waiting = null;     // the refresh of the kept image while it waits to be put up
    this.shownRefresh = -1;  // that of the image put up
    this.onShown = null;     // (refresh) when an image is put up
    // The canvas follows its box (in device pixels: its CSS size times the
    // pixel ratio); an image is drawn at the size last seen, without asking
    // for a layout of its own.
    new ResizeObserver((entries) => {
      const ratio = window.devicePixelRatio || 1;
      const { width, height } = entries[0].contentRect;
      if (this.resize(width * ratio, height * ratio)) this.render();
    }).observe(canvas);
  }

  // Once the module is there: mode 13h's size (`screen`, its facts) and its
  // layout of the picture.
  useModule(screen, layout) {
    this.screen = screen;
    this.indices = new Uint8Array(screen.width * screen.height);
    this.layoutOf = keptLayout(layout);
  }

  // Gives the canvas this size in device pixels (by default its box's now);
  // whether that is a new size.
  resize(boxWidth = null, boxHeight = null) {
    const canvas = this.canvas;
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(boxWidth ?? canvas.clientWidth * ratio));
    const height = Math.max(1, Math.round(boxHeight ?? canvas.clientHeight * ratio));
    if (canvas.width === width && canvas.height === height) return false;
    canvas.width = width;
    canvas.height = height;
    return true;
  }

  // Mode 13h: the indices and the palette (R, G, B, A) at these offsets of
  // `heap`. Kept, and put up now, or at the next frame() where the graphics
  // processor is still at the one before.
  drawIndexed(heap, indices, palette, refresh) {
    this.indices.set(heap.subarray(indices, indices + this.indices.length));
    this.palette.set(heap.subarray(palette, palette + this.palette.length));
    this.keep(true, this.screen.width, this.screen.height, refresh);
  }

  // Text mode's render: `width` x `height` pixels of R, G, B, A at `offset`.
  drawRgba(heap, offset, width, height, refresh) {
    const length = width * height * 4;
    if (!this.rgba || this.rgba.length !== length) this.rgba = new Uint8Array(length);
    this.rgba.set(heap.subarray(offset, offset + length));
    this.keep(false, width, height, refresh);
  }

  keep(indexed, width, height, refresh) {
    this.indexed = indexed;
    if (!this.sourceSize || this.sourceSize[0] !== width || this.sourceSize[1] !== height) {
      this.sourceSize = [width, height];
    }
    this.waiting = refresh;
    this.frame();
  }

  // At each animation frame: the image that waits, once the graphics
  // processor can take it.
  frame() {
    if (this.waiting === null || this.renderer.busy()) return;
    const refresh = this.waiting;
    this.waiting = null;
    this.upload();
    this.shownSize = this.sourceSize;
    this.render();
    this.shownRefresh = refresh;
    stats.shownRefresh = refresh;
    stats.images += 1;
    stats.firstImageMs ??= performance.now();
    if (this.onShown) this.onShown(refresh);
  }

  upload() {
    if (this.indexed) this.renderer.uploadIndexed(this.indices, this.palette, this.screen.width, this.screen.height);
    else this.renderer.uploadRgba(this.rgba, this.sourceSize[0], this.sourceSize[1]);
  }

  render() {
    if (!this.shownSize || !this.layoutOf) return;
    const [width, height] = this.shownSize;
    this.renderer.render(this.layoutOf(this.canvas.width, this.canvas.height, width, height), width, height);
  }

  // After a lost context: the kept image up again.
  restore() {
    if (!this.sourceSize) return;
    if (this.waiting === null) this.waiting = this.shownRefresh;
    this.frame();
  }

  // The canvas as shown, R, G, B, A from the top left (for the tests): the
  // image last put up.
  read() {
    this.resize();
    this.render();
    return { width: this.canvas.width, height: this.canvas.height, pixels: this.renderer.read() };
  }
}
