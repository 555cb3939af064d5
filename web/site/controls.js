// What a visitor does to the page: keys, taps and clicks, fullscreen, mute,
// End, their own files (picked or dropped). The show's keys come from the
// picture: keys typed while it has focus (as it has from the start) go to
// the show, all but Tab, which moves among the controls as it does
// anywhere; a control with focus keeps its keys.
import { Fullscreen } from './fullscreen.js';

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

// The controls, wired to `page`: { checkMode, started(), running(),
// start(event, audio) (audio: a sound context asked for in an earlier
// event, or none), again(), pressKey(code, shift, ctrl, capsLock),
// setMuted(muted), setPaused(paused), hasSound(), addSound() (in the
// click's event; resolves to whether it is on), giveFiles(files) }. It
// owns what the controls show: the bar's showing, the last tap, the mute
// and pause buttons' states.
export class Controls {
  constructor(page, { muted }) {
    this.page = page;
    this.muted = muted;
    this.canvas = document.getElementById('screen');
    this.fullscreen = new Fullscreen(document.getElementById('fullscreen'));
    this.hideTimer = null;
    this.lastTap = null;
    this.lastPointer = 'mouse';
    document.getElementById('start-help').textContent = startHelp();
    this.listenToKeys();
    this.takeEarlyStart();
    this.listenToPointer();
    this.listenToButtons();
    this.listenForFiles();
  }

  // The picture takes the keys once the show plays; a new run plays unpaused.
  showStarted() {
    this.labelPaused(false);
    this.labelSound();
    this.canvas.focus();
  }

  // Pause stills the show's clock and its sound, Play goes on from there.
  labelPaused(paused) {
    this.paused = paused;
    const button = document.getElementById('pause');
    button.textContent = paused ? 'Play' : 'Pause';
    button.setAttribute('aria-pressed', String(paused));
    document.body.classList.toggle('paused', paused);
  }
  showEnded() {
    this.labelSound();
    document.getElementById('again').focus();
  }

  // The controls show while the pointer moves, for a while after a tap, and
  // whenever one of them has focus (the style sheet sees to that).
  showControls(shown = true) {
    document.body.classList.toggle('controls-shown', shown);
    clearTimeout(this.hideTimer);
    if (shown) this.hideTimer = setTimeout(() => document.body.classList.remove('controls-shown'), kControlsShownMs);
  }

  listenToKeys() {
    const { page, canvas } = this;
    const startScreen = document.getElementById('start');
    startScreen.addEventListener('click', (event) => page.start(event));
    document.addEventListener('keydown', (event) => {
      if (page.checkMode || browserKeeps(event)) return;
      if (!page.started()) {
        // A key starts the show from the start button or the page itself; a
        // control with focus keeps its keys (Enter on Files opens the file
        // chooser). Enter and Space press the start button itself.
        const onPage = [startScreen, canvas, document.body, document.documentElement].includes(event.target);
        const pressesButton = event.target === startScreen && (event.key === 'Enter' || event.key === ' ');
        if (!onPage || event.repeat || movesOrModifies(event) || pressesButton) return;
        page.start(event);
        return;
      }
      if (event.target !== canvas || event.key === 'Tab' || !page.running()) return;
      event.preventDefault();
      if (event.repeat) return;
      page.pressKey(event.code, event.shiftKey, event.ctrlKey, event.getModifierState('CapsLock'));
    });
  }

  // A click or key of the start screen's from before this script was here
  // (index.html kept it): the show starts now, with the sound asked for then.
  takeEarlyStart() {
    const early = window.lanternsEarlyStart;
    if (!early) return;
    early.listening = false;
    if (early.asked && !this.page.checkMode) this.page.start(null, early.audio);
    else early.audio?.close().catch(() => {});
  }

  // A tap shows the controls; two taps close together toggle fullscreen.
  listenToPointer() {
    const { canvas } = this;
    canvas.addEventListener('pointerdown', (event) => { this.lastPointer = event.pointerType; });
    canvas.addEventListener('pointerup', (event) => {
      if (event.pointerType !== 'mouse') this.tap(event);
    });
    canvas.addEventListener('dblclick', () => { if (this.lastPointer === 'mouse') this.fullscreen.toggle(); });
    document.addEventListener('pointermove', (event) => { if (event.pointerType === 'mouse') this.showControls(); });
  }

  tap(event) {
    const now = performance.now();
    const last = this.lastTap;
    if (last && now - last.at < kDoubleTapMs && Math.hypot(event.clientX - last.x, event.clientY - last.y) < kDoubleTapPx) {
      this.lastTap = null;
      this.showControls(false);  // the first tap's, out of the picture's way
      this.fullscreen.toggle();
      return;
    }
    this.lastTap = { at: now, x: event.clientX, y: event.clientY };
    this.showControls();
  }

  listenToButtons() {
    const { page } = this;
    // A control clicked or tapped gives the keys back to the picture; one
    // pressed from the keyboard keeps the focus, for the next Tab.
    const backToPicture = (event) => { if (event.detail > 0 && page.running()) this.canvas.focus(); };
    document.getElementById('fullscreen').addEventListener('click', (event) => {
      this.fullscreen.toggle();
      backToPicture(event);
    });
    // Pause is a control like the others: its own keys (Enter, Space) when
    // it has focus; the show's keys stay the show's.
    this.paused = false;
    document.getElementById('pause').addEventListener('click', (event) => {
      if (!page.running()) return;
      this.labelPaused(!this.paused);
      page.setPaused(this.paused);
      backToPicture(event);
    });
    // Mute and Unmute once the show has its sound; before, where it plays
    // without (autoplay, or a browser that did not start it), the button
    // asks for the sound in the visitor's gesture.
    const muteButton = document.getElementById('mute');
    this.labelSound = () => {
      const silent = page.started() && !page.hasSound();
      muteButton.textContent = silent ? `Sound off: ${touchFirst() ? 'tap' : 'click'} for sound`
        : this.muted ? 'Unmute' : 'Mute';
    };
    this.labelSound();
    muteButton.addEventListener('click', async (event) => {
      if (page.started() && !page.hasSound()) {
        await page.addSound();
      } else {
        this.muted = !this.muted;
        page.setMuted(this.muted);
      }
      this.labelSound();
      backToPicture(event);
    });
    // End does what a key does: the show ends.
    // (A paused show goes on to take it.)
    document.getElementById('end-show').addEventListener('click', () => {
      if (!page.running()) return;
      if (this.paused) {
        this.labelPaused(false);
        page.setPaused(false);
      }
      page.pressKey('Escape', false, false, false);
    });
    document.getElementById('again').addEventListener('click', () => page.again());
  }

  listenForFiles() {
    const { page } = this;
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
  }
}

function startHelp() {
  return touchFirst()
    ? 'A tap during the show shows the controls (End ends it); double-tap for fullscreen. ' +
      'Files brings your own photo, picture file, stroke script or module into the show.'
    : 'Any key during the show goes to the show (one ends it); Tab reaches the controls. ' +
      'Double-click for fullscreen. Drop your own photo, picture file, stroke script or module ' +
      'on the page, or pick them with Files, to play the show with them.';
}
