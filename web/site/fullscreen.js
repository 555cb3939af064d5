// The page's fullscreen: the Fullscreen API where there is one; elsewhere
// (a phone's browser that has none) the picture fills the viewport, the
// controls out of its way.
export class Fullscreen {
  constructor(button) {
    this.button = button;
    const root = document.documentElement;
    this.request = root.requestFullscreen?.bind(root) || root.webkitRequestFullscreen?.bind(root) || null;
    this.filled = false;
    document.addEventListener('fullscreenchange', () => this.label());
    document.addEventListener('webkitfullscreenchange', () => this.label());
    this.label();
  }
  on() { return Boolean(document.fullscreenElement || document.webkitFullscreenElement) || this.filled; }
  toggle() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (document.webkitFullscreenElement) document.webkitExitFullscreen();
    else if (this.request && (document.fullscreenEnabled ?? document.webkitFullscreenEnabled)) {
      Promise.resolve(this.request()).catch(() => this.fill(true));
    } else {
      this.fill(!this.filled);
    }
    this.label();
  }
  fill(filled) {
    this.filled = filled;
    document.body.classList.toggle('filled', filled);
    window.dispatchEvent(new Event('resize'));
    this.label();
  }
  label() { this.button.textContent = this.on() ? 'Leave fullscreen' : 'Fullscreen'; }
}
