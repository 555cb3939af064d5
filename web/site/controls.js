// What a visitor does to the page: keys, taps and clicks, fullscreen, mute,
// End, their own files (picked or dropped). The show's keys come from the
// picture: keys typed while it has focus (as it has from the start) go to
// the show, all but Tab, which moves among the controls as it does
// anywhere; a control with focus keeps its keys.
const kControlsShownMs = 4000;
const kDoubleTapMs = 350;
const kDoubleTapPx = 40;

// Keys the browser keeps for itself.
function browserKeeps(event) {
  return event.code === 'F11' || event.code === 'F12' || event.metaKey;
}

// Keys that alone start nothing: moving focus, and modifiers.
function movesOrModifies(event) {
  return event.key === 'Tab' || ['Shift', 'Control', 'Alt', 'Meta', 'CapsLock'].includes(event.key);
}

function touchFirst() {
  return window.matchMedia('(pointer: coarse)').matches;
}

// What the start screen asks for, once the show can start.
export function startPrompt() {
  return touchFirst() ? 'Tap to start' : 'Click or press a key to start';
}

// The page's fullscreen: the Fullscreen API where there is one; elsewhere
// (a phone's browser that has none) the picture fills the viewport, the
// controls out of its way.
class Fullscreen {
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

// `page`: { checkMode, started(), running(), start(event), again(),
// pressKey(code, shift, ctrl, capsLock), setMuted(muted), giveFiles(files) }.
export function setUpControls(page, { muted }) {
  const canvas = document.getElementById('screen');
  const startScreen = document.getElementById('start');
  const body = document.body;
  const fullscreen = new Fullscreen(document.getElementById('fullscreen'));

  // The controls show while the pointer moves, for a while after a tap, and
  // whenever one of them has focus (the style sheet sees to that).
  let hideTimer = null;
  function showControls(shown = true) {
    body.classList.toggle('controls-shown', shown);
    clearTimeout(hideTimer);
    if (shown) hideTimer = setTimeout(() => body.classList.remove('controls-shown'), kControlsShownMs);
  }

  document.getElementById('start-help').textContent = touchFirst()
    ? 'A tap during the show shows the controls (End ends it); double-tap for fullscreen. ' +
      'Files brings your own photo, picture file, stroke script or module into the show.'
    : 'Any key during the show goes to the show (one ends it); Tab reaches the controls. ' +
      'Double-click for fullscreen. Drop your own photo, picture file, stroke script or module ' +
      'on the page, or pick them with Files, to play the show with them.';

  startScreen.addEventListener('click', (event) => page.start(event));
  document.addEventListener('keydown', (event) => {
    if (page.checkMode || browserKeeps(event)) return;
    if (!page.started()) {
      // Enter and Space press the start button itself.
      const pressesButton = event.target === startScreen && (event.key === 'Enter' || event.key === ' ');
      if (event.repeat || movesOrModifies(event) || pressesButton) return;
      page.start(event);
      return;
    }
    if (event.target !== canvas || event.key === 'Tab' || !page.running()) return;
    event.preventDefault();
    if (event.repeat) return;
    page.pressKey(event.code, event.shiftKey, event.ctrlKey, event.getModifierState('CapsLock'));
  });

  // A tap shows the controls; two taps close together toggle fullscreen.
  let lastTap = null;
  let lastPointer = 'mouse';
  canvas.addEventListener('pointerdown', (event) => { lastPointer = event.pointerType; });
  canvas.addEventListener('pointerup', (event) => {
    if (event.pointerType === 'mouse') return;
    const now = performance.now();
    if (lastTap && now - lastTap.at < kDoubleTapMs &&
        Math.hypot(event.clientX - lastTap.x, event.clientY - lastTap.y) < kDoubleTapPx) {
      lastTap = null;
      showControls(false);  // the first tap's, out of the picture's way
      fullscreen.toggle();
      return;
    }
    lastTap = { at: now, x: event.clientX, y: event.clientY };
    showControls();
  });
  canvas.addEventListener('dblclick', () => { if (lastPointer === 'mouse') fullscreen.toggle(); });
  document.addEventListener('pointermove', (event) => { if (event.pointerType === 'mouse') showControls(); });

  // A control clicked or tapped gives the keys back to the picture; one
  // pressed from the keyboard keeps the focus, for the next Tab.
  const backToPicture = (event) => { if (event.detail > 0 && page.running()) canvas.focus(); };
  document.getElementById('fullscreen').addEventListener('click', (event) => {
    fullscreen.toggle();
    backToPicture(event);
  });
  const muteButton = document.getElementById('mute');
  const labelMute = () => { muteButton.textContent = muted ? 'Unmute' : 'Mute'; };
  labelMute();
  muteButton.addEventListener('click', (event) => {
    muted = !muted;
    labelMute();
    page.setMuted(muted);
    backToPicture(event);
  });
  // End does what a key does: the show ends.
  document.getElementById('end-show').addEventListener('click', () => {
    if (page.running()) page.pressKey('Escape', false, false, false);
  });
  document.getElementById('again').addEventListener('click', () => page.again());

  const pick = document.getElementById('pick');
  pick.addEventListener('change', () => {
    const files = [...pick.files];
    pick.value = '';  // the same file picked again is a new pick
    if (files.length > 0) page.giveFiles(files);
  });
  document.addEventListener('dragover', (event) => event.preventDefault());
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    if (event.dataTransfer.files.length > 0) page.giveFiles([...event.dataTransfer.files]);
  });

  return {
    // The picture takes the keys once the show plays.
    showStarted() { canvas.focus(); },
    showEnded() { document.getElementById('again').focus(); },
  };
}
