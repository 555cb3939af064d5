// The page's script: loads the show's module, fetches its data, and is the
// browser side of the run: the show clock, the canvas, the sound output, the
// keys. The run itself (machine, programs, player, pacing, drawing) is the
// C++ in lanterns.js / lanterns.wasm.
import { callWithWords } from './module-words.js';
import { loadShow } from './loading.js';
import { Picture } from './picture.js';
import { prepareRun, takeFiles } from './run-files.js';
import { saveVideoForTests, setUpSaveVideo } from './save-video.js';
import { kSampleRate, refreshesPerSecond, takeShowRate, WallShowClock } from './show-clock.js';
import { startSound } from './sound.js';
import { stats } from './stats.js';

// The site is kept for offline play this long after the show is ready.
const kKeepSiteAfterMs = 5000;

const params = new URLSearchParams(location.search);
const checkMode = params.has('check');
const autoplay = params.has('autoplay');

const canvas = document.getElementById('screen');
const picture = new Picture(canvas, { renderer: params.get('renderer') });
window.lanternsPicture = picture;
picture.onShown = (refresh) => {
  if (sound && stats.offsetsMs.length < 100000) {
    // Where the sound stands against the picture just put up.
    stats.offsetsMs.push((sound.clock.heardFrames() / kSampleRate - refresh / refreshesPerSecond) * 1000);
  }
};
const startScreen = document.getElementById('start');
const endScreen = document.getElementById('end');
const statusLine = document.getElementById('status');

let lanterns = null;  // the module

function say(text) { statusLine.textContent = text; }

let clock = new WallShowClock();
let sound = null;  // from startSound(), once the sound is on
let muted = params.has('mute');

// For comparing with another build (`keep-sound=SECONDS`): the first seconds
// the output played, as base64 of little-endian floats, left and right in turn.
window.lanternsKeptSound = () => sound.keptSound();

document.addEventListener('visibilitychange', () => {
  if (document.hidden) clock.pause(); else clock.resume();
});

// ---- The browser side of the run (page_host.h) ---------------------------

const pageHost = {
  showClock() { return clock.now(); },
  restartShowClock(refresh) { clock.restartAt(refresh); },
  drawIndexed(heap, indices, palette, refresh) { picture.drawIndexed(heap, indices, palette, refresh); },
  drawRgba(heap, offset, width, height, refresh) { picture.drawRgba(heap, offset, width, height, refresh); },
  soundEnded() {
    if (!sound) return;
    sound.clock.ended = true;
    sound.output.port.postMessage({ end: true });
  },
  audio(samples) {
    if (!sound) return;
    sound.clock.posted += samples.length / 2;
    stats.soundFrames += samples.length / 2;
    sound.output.port.postMessage({ samples }, [samples.buffer]);
  },
};

// ---- Running -------------------------------------------------------------

const messages = [];
function printError(text) {
  messages.push(text);
  console.warn(text);
  if (text.startsWith('lanterns: ') && !checkMode) say(text.slice('lanterns: '.length));
}

// The module loads and the bundled files are made while the start screen
// shows; a start before then waits, and the show starts once they are.
let moduleReady = null;
function loadModule() {
  moduleReady = loadShow(document.getElementById('progress'), { print: (text) => console.log(text), printErr: printError })
    .then((module) => {
      lanterns = module;
      lanterns.lanternsPage = pageHost;
      takeShowRate(module);
      picture.useModule(module);
      window.lanternsModule = module;
    });
  return moduleReady;
}

function play(words, check, withSound, leadRefreshes) {
  return callWithWords(lanterns, 'lanterns_play', words, ['number', 'number', 'number'],
                       [check, withSound, leadRefreshes]);
}

async function runCheck() {
  const words = await prepareRun(lanterns.FS, params, say);
  const started = performance.now();
  const exitCode = await play(words, 1, 0, 0);
  const text = lanterns.UTF8ToString(lanterns.ccall('lanterns_digests', 'number', [], []));
  window.lanternsResult = { exitCode, digests: text.split('\n').filter((line) => line !== ''),
                            seconds: (performance.now() - started) / 1000, messages };
}

// Ends the live run, if one plays; resolves once it has ended.
async function stopLive() {
  if (!stats.running) return;
  lanterns._lanterns_stop(0);
  while (stats.running) await new Promise((resolve) => setTimeout(resolve, 10));
}

const saveVideo = setUpSaveVideo({
  module: () => lanterns, stopLive, params, say,
  done: () => (started ? endScreen : startScreen).classList.remove('hidden'),
});

async function runLive() {
  if (saveVideo.busy()) return;
  endScreen.classList.add('hidden');
  let words;
  try {
    words = await prepareRun(lanterns.FS, params, say);
  } catch (error) {
    // A file that could not be fetched: said on the page, nothing runs.
    say(error.message);
    endScreen.classList.remove('hidden');
    return;
  }
  if (sound) {
    sound.output.port.postMessage({ reset: true });
    clock = sound.newClock();
  } else {
    clock = new WallShowClock();
    clock.start();
  }
  stats.running = true;
  stats.runs += 1;
  // The machine runs ahead of the picture by the output's latency and the cushion.
  const lead = sound ? Math.ceil((sound.output.cushionFrames / kSampleRate + sound.clock.latency()) * refreshesPerSecond) : 0;
  stats.exitCode = await play(words, 0, sound ? 1 : 0, lead);
  stats.running = false;
  endScreen.classList.remove('hidden');
}

// The picture: at each animation frame, the newest image that is due.
function animationFrame() {
  picture.frame();
  if (stats.running) lanterns._lanterns_animation_frame();
  requestAnimationFrame(animationFrame);
}

// ---- Keys, touch, fullscreen, files --------------------------------------

// While a run sleeps, the page calls the run's exports directly: ccall would
// take a call made during the run's sleep for one that went to sleep itself.
let keyName = 0;  // a buffer in the module's memory for the key's name
function pressKey(name, shift, ctrl, capsLock) {
  if (!keyName) keyName = lanterns._malloc(64);
  lanterns.stringToUTF8(name, keyName, 64);
  lanterns._lanterns_key(keyName, shift ? 1 : 0, ctrl ? 1 : 0, capsLock ? 1 : 0);
}

// Keys the browser keeps for itself.
function browserKeeps(event) {
  return event.code === 'F11' || event.code === 'F12' || event.metaKey;
}

let started = false;
async function start(event) {
  if (started) return;
  started = true;
  if (event) event.preventDefault();
  // A start while loading: the show starts as soon as it can.
  if (!lanterns) document.getElementById('start-text').textContent = 'starting as soon as it has loaded…';
  if (!autoplay) {
    sound = await startSound({ muted, keepSeconds: Number(params.get('keep-sound')), onProblem: say, moduleReady });
  }
  await moduleReady;
  startScreen.classList.add('hidden');
  if (sound) clock = sound.clock;
  await runLive();
}

document.addEventListener('keydown', (event) => {
  if (checkMode || browserKeeps(event)) return;
  if (!started) { if (event.repeat) return; start(event); return; }
  if (!stats.running) {
    if (!endScreen.classList.contains('hidden') && (event.code === 'Enter' || event.code === 'Space')) {
      event.preventDefault();
      runLive();
    }
    return;
  }
  event.preventDefault();
  if (event.repeat) return;
  pressKey(event.code, event.shiftKey, event.ctrlKey, event.getModifierState('CapsLock'));
});

startScreen.addEventListener('click', (event) => start(event));
canvas.addEventListener('pointerdown', (event) => {
  // A tap on a touch screen counts as a key.
  if (event.pointerType !== 'touch' || !stats.running) return;
  pressKey('Space', false, false, false);
});

function toggleFullscreen() {
  if (document.fullscreenElement) document.exitFullscreen();
  else document.documentElement.requestFullscreen().catch(() => {});
}
canvas.addEventListener('dblclick', toggleFullscreen);
document.getElementById('fullscreen').addEventListener('click', (event) => {
  event.stopPropagation();
  toggleFullscreen();
});
document.getElementById('mute').addEventListener('click', (event) => {
  muted = !muted;
  event.currentTarget.setAttribute('aria-pressed', String(muted));
  event.currentTarget.textContent = muted ? 'Unmute' : 'Mute';
  if (sound) sound.gain.gain.value = muted ? 0 : 1;
});
document.getElementById('again').addEventListener('click', () => runLive());

async function playWithFiles(files) {
  say(`playing with ${await takeFiles(files)}`);
  // The run ends; the next one starts with the files.
  await stopLive();
  if (started) await runLive(); else await start(null);
}
document.addEventListener('dragover', (event) => event.preventDefault());
document.addEventListener('drop', (event) => {
  event.preventDefault();
  if (event.dataTransfer.files.length > 0) playWithFiles(event.dataTransfer.files);
});
document.getElementById('pick').addEventListener('change', (event) => playWithFiles(event.target.files));

// ---- Start ---------------------------------------------------------------

(async () => {
  try {
    loadModule();
    await moduleReady;
    stats.readyMs = performance.now();
    // The site is kept for playing offline by a worker that fetches it all
    // again: registered a while after the show is here, so that it competes
    // neither with the loading nor with the start of the show.
    if ('serviceWorker' in navigator && location.protocol.startsWith('http')) {
      setTimeout(() => navigator.serviceWorker.register('sw.js')
        .catch((error) => console.warn(`service worker: ${error.message}`)), kKeepSiteAfterMs);
    }
    if (checkMode) {
      startScreen.classList.add('hidden');
      await runCheck();
      return;
    }
    if (params.has('save-video')) {
      startScreen.classList.add('hidden');
      await saveVideoForTests(lanterns, params, say);
      return;
    }
    requestAnimationFrame(animationFrame);
    if (autoplay) {
      await start(null);
    } else if (!started) {
      document.getElementById('start-text').textContent = 'click or press a key to start';
      document.getElementById('progress').classList.add('hidden');
      stats.startScreenMs = performance.now();
    }
  } catch (error) {
    say(error.message);
    document.getElementById('start-text').textContent = `The show could not load: ${error.message}`;
    window.lanternsResult = { exitCode: -1, digests: [], error: error.message };
  }
})();
