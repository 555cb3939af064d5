// The canvas: kept at the size of its box in device pixels, and given each
// new image the run hands over, unscaled, from the module's memory. WebGL 2
// draws it (gl-picture.js), WebGL 1 where there is no 2, the 2D canvas where
// there is neither (or where `renderer` names one of them, for the tests).
// Both scale as the window does, by a layout the module computes: a
// whole-number prescale with nearest sampling, then a linear stretch.
import { GlPicture } from './gl-picture.js';
import { stats } from './stats.js';

const kIndexedWidth = 320, kIndexedHeight = 200;

// The same two steps on the 2D canvas: the image into a canvas of its own
// size, that prescaled into another without smoothing, and that stretched.
class CanvasPicture {
  constructor(canvas) {
    this.kind = '2d';
    this.context = canvas.getContext('2d', { alpha: false });
    this.source = document.createElement('canvas');
    this.prescaled = document.createElement('canvas');
    this.image = null;  // an ImageData of the source's size, reused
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
  uploadIndexed(indices, palette) {
    const image = this.sourceImage(kIndexedWidth, kIndexedHeight);
    const colours = new Uint32Array(palette.buffer, palette.byteOffset, 256);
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
  read() {
    const canvas = this.context.canvas;
    return new Uint8Array(this.context.getImageData(0, 0, canvas.width, canvas.height).data.buffer);
  }
}

function makeRenderer(canvas, named) {
  const tries = { webgl2: [2, 1], webgl: [1], '2d': [] }[named] || [2, 1];
  for (const version of tries) {
    const made = GlPicture.create(canvas, version);
    if (made) return made;
  }
  return new CanvasPicture(canvas);
}

// Where a picture of the source's size goes on the canvas, by the module's
// own layout (lanterns_layout), made again only when a size changes.
function moduleLayout(module) {
  const numbers = module._malloc(6 * 4);
  let sizes = [], layout = null;
  return (canvasWidth, canvasHeight, sourceWidth, sourceHeight) => {
    const now = [canvasWidth, canvasHeight, sourceWidth, sourceHeight];
    if (layout && now.every((value, i) => value === sizes[i])) return layout;
    module._lanterns_layout(canvasWidth, canvasHeight, sourceWidth, sourceHeight, numbers);
    const [x, y, width, height, prescaleX, prescaleY] = module.HEAP32.subarray(numbers >> 2, (numbers >> 2) + 6);
    sizes = now;
    layout = { x, y, width, height, prescaleX, prescaleY,
               smooth: sourceWidth * prescaleX !== width || sourceHeight * prescaleY !== height };
    return layout;
  };
}

export class Picture {
  constructor(canvas, { renderer = null } = {}) {
    this.canvas = canvas;
    this.layoutOf = null;
    this.renderer = makeRenderer(canvas, renderer);
    this.renderer.onRestored = () => this.restore();
    stats.renderer = this.renderer.kind;
    // The last image, kept for a new canvas size and a restored context.
    this.indices = new Uint8Array(kIndexedWidth * kIndexedHeight);
    this.palette = new Uint8Array(256 * 4);
    this.rgba = null;
    this.sourceSize = null;  // [width, height] of the last image; null before the first
    this.indexed = false;    // whether that was a mode 13h image
    // The canvas follows its box; an image is drawn at the size last seen,
    // without asking for a layout of its own.
    const observer = new ResizeObserver((entries) => {
      const box = entries[0].devicePixelContentBoxSize?.[0];
      const ratio = window.devicePixelRatio || 1;
      const rect = entries[0].contentRect;
      if (this.resize(box ? box.inlineSize : rect.width * ratio, box ? box.blockSize : rect.height * ratio)) {
        this.render();
      }
    });
    try {
      observer.observe(canvas, { box: 'device-pixel-content-box' });
    } catch {
      observer.observe(canvas);
    }
  }

  // Once the module is there: it lays the picture out.
  useModule(module) {
    this.layoutOf = moduleLayout(module);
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

  // Mode 13h: the indices and the palette (R, G, B, A) at these offsets of `heap`.
  drawIndexed(heap, indices, palette, refresh) {
    this.indices.set(heap.subarray(indices, indices + this.indices.length));
    this.palette.set(heap.subarray(palette, palette + this.palette.length));
    this.renderer.uploadIndexed(this.indices, this.palette);
    this.indexed = true;
    this.shown(kIndexedWidth, kIndexedHeight, refresh);
  }

  // Text mode's render: `width` x `height` pixels of R, G, B, A at `offset`.
  drawRgba(heap, offset, width, height, refresh) {
    const length = width * height * 4;
    if (!this.rgba || this.rgba.length !== length) this.rgba = new Uint8Array(length);
    this.rgba.set(heap.subarray(offset, offset + length));
    this.renderer.uploadRgba(this.rgba, width, height);
    this.indexed = false;
    this.shown(width, height, refresh);
  }

  shown(width, height, refresh) {
    if (!this.sourceSize || this.sourceSize[0] !== width || this.sourceSize[1] !== height) {
      this.sourceSize = [width, height];
    }
    this.render();
    stats.shownRefresh = refresh;
    stats.images += 1;
    if (stats.firstImageMs === null) stats.firstImageMs = performance.now();
  }

  render() {
    if (!this.sourceSize || !this.layoutOf) return;
    const [width, height] = this.sourceSize;
    this.renderer.render(this.layoutOf(this.canvas.width, this.canvas.height, width, height), width, height);
  }

  restore() {
    if (!this.sourceSize) return;
    if (this.indexed) {
      this.renderer.uploadIndexed(this.indices, this.palette);
    } else {
      this.renderer.uploadRgba(this.rgba, this.sourceSize[0], this.sourceSize[1]);
    }
    this.render();
  }

  // The canvas as shown, R, G, B, A from the top left (for the tests).
  read() {
    this.resize();
    this.render();
    return { width: this.canvas.width, height: this.canvas.height, pixels: this.renderer.read() };
  }
}
