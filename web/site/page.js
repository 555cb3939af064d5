// The page's script: loads the show's module, fetches its data, and is the
// browser side of the run: the show clock, the canvas, the sound output.
// The run itself (machine, programs, player, pacing, drawing) is the C++ in
// lanterns.js / lanterns.wasm.
import { setUpControls, startPrompt } from './controls.js';
import { callWithWords } from './module-words.js';
import { loadShow } from './loading.js';
import { Messages, plainWords } from './messages.js';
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
// Sound goes to the output while it plays; not once its clock stood still.
const soundPlays = () => sound && !sound.clock.stoodStill;
picture.onShown = (refresh) => {
  if (soundPlays() && stats.offsetsMs.length < 100000) {
    // Where the sound stands against the picture just put up.
    stats.offsetsMs.push((sound.clock.heardFrames() / kSampleRate - refresh / refreshesPerSecond) * 1000);
  }
};
const startScreen = document.getElementById('start');
const endScreen = document.getElementById('end');
const endText = endScreen.querySelector('p');
const messages = new Messages(document.getElementById('messages'));
// What the video's making says, each line instead of the one before.
const say = (text) => messages.replace(text);

let lanterns = null;  // the module

let clock = new WallShowClock();
let sound = null;  // from startSound(), once the sound is on
let muted = params.has('mute');
stats.muted = muted;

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
    if (!soundPlays()) return;
    sound.clock.posted += samples.length / 2;
    stats.soundFrames += samples.length / 2;
    sound.output.port.postMessage({ samples }, [samples.buffer]);
  },
};

// ---- Running -------------------------------------------------------------

// The runner's lines of this run, and what the visitor calls its paths.
let runnerLines = [];
let names = new Map();
function printError(text) {
  runnerLines.push(text);
  messages.runnerLine(text);
  if (text.startsWith('lanterns: ')) messages.add(plainWords(text, names));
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

// The run's words and files, its problems said; null when it cannot play.
async function prepare(check) {
  try {
    const prepared = await prepareRun(lanterns, params, { check });
    for (const problem of prepared.problems) messages.add(problem);
    names = prepared.names;
    runnerLines = [];
    return prepared.words;
  } catch (error) {
    if (error.runnerLine) messages.runnerLine(error.runnerLine);
    messages.add(error.message);
    return null;
  }
}

async function runCheck() {
  const words = await prepare(true);
  const started = performance.now();
  const exitCode = words ? await play(words, 1, 0, 0) : 2;
  const text = lanterns.UTF8ToString(lanterns.ccall('lanterns_digests', 'number', [], []));
  window.lanternsResult = { exitCode, digests: words ? text.split('\n').filter((line) => line !== '') : [],
                            seconds: (performance.now() - started) / 1000, messages: runnerLines };
}

let controls = null;

// Ends the live run, if one plays; resolves once it has ended.
async function stopLive() {
  if (!stats.running) return;
  lanterns._lanterns_stop(0);
  while (stats.running) await new Promise((resolve) => setTimeout(resolve, 10));
}

const saveVideo = setUpSaveVideo({
  module: () => lanterns, stopLive, params, say,
  restSound: () => sound?.rest(),
  done: () => (started ? endScreen : startScreen).classList.remove('hidden'),
});

// Runs asked for, counted: of several asked for while one is on its way,
// only the last plays, and only once the one playing has ended.
let runsAsked = 0;

async function runLive() {
  if (saveVideo.busy()) return;
  const asked = ++runsAsked;
  await stopLive();
  endScreen.classList.add('hidden');
  const words = await prepare(false);
  if (asked !== runsAsked) return;
  endText.textContent = words ? 'The show has ended.' : 'The show cannot play as asked.';
  if (!words) {
    endScreen.classList.remove('hidden');
    controls.showEnded();
    return;
  }
  if (sound) {
    await sound.wake();
    sound.output.port.postMessage({ reset: true });
    clock = sound.newClock();
  } else {
    clock = new WallShowClock();
    clock.start();
  }
  stats.running = true;
  stats.runs += 1;
  controls.showStarted();
  // The machine runs ahead of the picture by the output's latency and the cushion.
  const lead = sound ? Math.ceil((sound.output.cushionFrames / kSampleRate + sound.clock.latency()) * refreshesPerSecond) : 0;
  stats.exitCode = await play(words, 0, sound ? 1 : 0, lead);
  stats.running = false;
  if (asked !== runsAsked) return;  // another starts: no end screen between
  endScreen.classList.remove('hidden');
  controls.showEnded();
}

// The picture: at each animation frame, the newest image that is due.
function animationFrame() {
  picture.frame();
  if (stats.running && lanterns) lanterns._lanterns_animation_frame();
  requestAnimationFrame(animationFrame);
}

// While a run sleeps, the page calls the run's exports directly: ccall would
// take a call made during the run's sleep for one that went to sleep itself.
let keyName = 0;  // a buffer in the module's memory for the key's name
function pressKey(name, shift, ctrl, capsLock) {
  if (!keyName) keyName = lanterns._malloc(64);
  lanterns.stringToUTF8(name, keyName, 64);
  lanterns._lanterns_key(keyName, shift ? 1 : 0, ctrl ? 1 : 0, capsLock ? 1 : 0);
}

let started = false;
async function start(event) {
  if (started) return;
  started = true;
  if (event) event.preventDefault();
  // A start while loading: the show starts as soon as it can.
  if (!lanterns) document.getElementById('start-text').textContent = 'starting as soon as it has loaded…';
  // The sound is asked for in the event that starts the show.
  if (!autoplay) {
    sound = await startSound({ muted, keepSeconds: Number(params.get('keep-sound')),
                               onProblem: (text) => messages.add(text), moduleReady });
  }
  await moduleReady;
  startScreen.classList.add('hidden');
  if (sound) clock = sound.clock;
  await runLive();
}

// Each file is taken or refused aloud; what was playing plays on unless one
// was taken, and then the show starts again with it. Before the start they
// wait for it, which the visitor gives (with sound, as only their own tap,
// click or key can). Files given while others are being taken wait for
// them, not for the run they start.
let giving = Promise.resolve();
function giveFiles(files) {
  if (checkMode) return;
  giving = giving.then(async () => {
    await moduleReady;
    messages.replace();
    if (await takeFiles(lanterns, files, messages) > 0 && started) runLive();
  });
}

controls = setUpControls({
  checkMode,
  started: () => started,
  running: () => stats.running,
  start,
  again: () => { messages.replace(); runLive(); },
  pressKey,
  setMuted: (value) => {
    muted = value;
    stats.muted = muted;
    if (sound) sound.gain.gain.value = muted ? 0 : 1;
  },
  giveFiles,
}, { muted });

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
      document.getElementById('start-text').textContent = startPrompt();
      document.getElementById('progress').classList.add('hidden');
      stats.startScreenMs = performance.now();
    }
  } catch (error) {
    messages.add(`The show could not be loaded (${error.message}).`);
    document.getElementById('start-text').textContent = `The show could not load: ${error.message}`;
    window.lanternsResult = { exitCode: -1, digests: [], error: error.message };
  }
})();
