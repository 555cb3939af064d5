// The canvas: kept at the size of its box in device pixels, and given each
// image the run draws.
import { stats } from './stats.js';

export class Picture {
  constructor(canvas) {
    this.canvas = canvas;
    this.context = canvas.getContext('2d', { alpha: false });
    this.image = null;  // one ImageData for as long as the canvas keeps its size
    window.addEventListener('resize', () => this.resize());
  }
  resize() {
    const canvas = this.canvas;
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(canvas.clientWidth * ratio));
    const height = Math.max(1, Math.round(canvas.clientHeight * ratio));
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
  }
  width() { this.resize(); return this.canvas.width; }
  height() { return this.canvas.height; }
  // `bytes`: R, G, B, A a pixel, row-major, the canvas's size.
  draw(bytes, width, height, refresh) {
    if (!this.image || this.image.width !== width || this.image.height !== height) {
      this.image = new ImageData(width, height);
    }
    this.image.data.set(bytes);
    this.context.putImageData(this.image, 0, 0);
    stats.shownRefresh = refresh;
    if (stats.firstImageMs === null) stats.firstImageMs = performance.now();
  }
}
