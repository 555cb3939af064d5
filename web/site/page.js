// The page's start-up: makes its pieces and wires them together, loads the
// show's module while the start screen shows, and then plays the show (or
// check mode, or a video for the tests) as the URL's parameters ask.
// The run itself (machine, programs, player, pacing, drawing) is the C++ in
// lanterns.js / lanterns.wasm, reached through show-module.js; the browser
// side of a run is page-host.js, the live runs' order live-runs.js.
import { runCheck } from './check-run.js';
import { Controls, startPrompt } from './controls.js';
import { FileTaker } from './file-kinds.js';
import { keepSiteLater } from './keep-site.js';
import { LiveRuns } from './live-runs.js';
import { loadShow } from './loading.js';
import { Messages } from './messages.js';
import { OwnFiles } from './own-files.js';
import { PageHost } from './page-host.js';
import { Picture } from './picture.js';
import { RunFiles } from './run-files.js';
import { RunnerLines } from './runner-lines.js';
import { saveVideoForTests, setUpSaveVideo } from './save-video.js';
import { takeShowRate } from './show-clock.js';
import { ShowStart } from './show-start.js';
import { stats } from './stats.js';

const params = new URLSearchParams(location.search);
const checkMode = params.has('check');
const autoplay = params.has('autoplay');

const startScreen = document.getElementById('start');
const startText = document.getElementById('start-text');
const endScreen = document.getElementById('end');
const screens = {
  endText: (text) => { endScreen.querySelector('p').textContent = text; },
  showEnd: () => endScreen.classList.remove('hidden'),
  hideEnd: () => endScreen.classList.add('hidden'),
  offerVideo: (offered) => endScreen.classList.toggle('no-video', !offered),
};

const picture = new Picture(document.getElementById('screen'), { renderer: params.get('renderer') });
const messages = new Messages(document.getElementById('messages'));
const runner = new RunnerLines(messages);
const host = new PageHost(picture, { muted: params.has('mute') });
const ownFiles = new OwnFiles();
// For the tests and measurements.
window.lanternsPicture = picture;
// For comparing with another build (`keep-sound=SECONDS`): the first seconds
// the output played, as base64 of little-endian floats, left and right in turn.
window.lanternsKeptSound = () => host.sound.keptSound();

// The module loads and the bundled files are made while the start screen
// shows; a start before then waits, and the show starts once they are.
let show = null;      // the ShowModule, once loaded
let runFiles = null;  // the run's set-up, once the module is there
let fileTaker = null;
const moduleReady = loadShow(document.getElementById('progress'),
                             { print: (text) => console.log(text), printErr: (text) => runner.line(text) })
  .then((loaded) => {
    show = loaded;
    show.setHost(host);
    takeShowRate(show.facts());
    picture.useModule(show.facts().screen, (...sizes) => show.layout(...sizes));
    runFiles = new RunFiles(show, params, ownFiles);
    fileTaker = new FileTaker(show, ownFiles, messages);
    window.lanternsModule = show.module;
  });

// What the video's making says: `kind` as messages.js has them; its
// progress line goes once something else is said.
const say = (text, kind = 'error') => {
  if (kind !== 'progress') messages.endProgress();
  messages.add(text, kind);
};
let controls = null;
let saveVideo = null;
const liveRuns = new LiveRuns({
  get show() { return show; }, get runFiles() { return runFiles; }, host, runner, messages, screens,
  get controls() { return controls; }, videoBusy: () => saveVideo.busy(),
});
const showStart = new ShowStart({
  moduleReady, host, liveRuns, messages, withSound: !autoplay, keepSeconds: Number(params.get('keep-sound')),
  startText: (text) => { startText.textContent = text; },
  hideStart: () => startScreen.classList.add('hidden'),
});
saveVideo = setUpSaveVideo({
  moduleReady, show: () => show, runFiles: () => runFiles, stopLive: () => liveRuns.stop(), say,
  sayFailures: (failures, run) => runner.say(failures, run), restSound: () => host.sound?.rest(),
  endText: screens.endText, endTextNow: () => endScreen.querySelector('p').textContent,
  done: () => (showStart.started ? endScreen : startScreen).classList.remove('hidden'),
});

// Each file is taken or refused aloud; what was playing plays on unless one
// was taken, and then the show starts again with it. Before the start they
// wait for it, which the visitor gives (with sound, as only their own tap,
// click or key can).
async function giveFiles(files) {
  if (checkMode) return;
  await moduleReady;
  if (await fileTaker.give(files) > 0 && showStart.started) liveRuns.play();
}

controls = new Controls({
  checkMode,
  started: () => showStart.started,
  running: () => liveRuns.running,
  start: (event, audio) => showStart.start(event, audio),
  again: async () => {
    messages.replace();
    await showStart.addSound();
    liveRuns.play();
  },
  hasSound: () => host.sound !== null,
  // The sound, asked for in the visitor's gesture, and the show again with it.
  addSound: async () => {
    if (!(await showStart.addSound())) return false;
    messages.note('Sound on: the show starts again with it.');
    liveRuns.play();
    return true;
  },
  pressKey: (code, shift, ctrl, capsLock) => show.key(code, { shift, ctrl, capsLock }),
  setMuted: (muted) => host.setMuted(muted),
  setPaused: (paused) => host.setPaused(paused),
  giveFiles,
}, { muted: host.muted });

// The picture: at each animation frame, the newest image that is due.
function animationFrame() {
  picture.frame();
  if (liveRuns.running) show.animationFrame();
  requestAnimationFrame(animationFrame);
}

(async () => {
  try {
    await moduleReady;
    stats.readyMs = performance.now();
    keepSiteLater();
    if (checkMode) {
      startScreen.classList.add('hidden');
      await runCheck({ show, runFiles, runner, messages });
      return;
    }
    if (params.has('save-video')) {
      startScreen.classList.add('hidden');
      await saveVideoForTests(show, runFiles, params, say, (failures, run) => runner.say(failures, run));
      return;
    }
    requestAnimationFrame(animationFrame);
    if (picture.rendererProblem) messages.warn(picture.rendererProblem);
    if (autoplay) {
      await showStart.start(null);
    } else if (!showStart.started) {
      // A part that is none is said before anything is asked of the visitor.
      const program = params.get('program');
      const parts = show.facts().programs;
      startText.textContent = program === null || parts.includes(program) ? startPrompt()
        : `program=${program}: there is no such part; the parts are ${parts.join(', ')}.`;
      document.getElementById('progress').classList.add('hidden');
      stats.startScreenMs = performance.now();
    }
  } catch (error) {
    messages.add(`The show could not be loaded (${error.message}).`);
    startText.textContent = `The show could not load: ${error.message}`;
    window.lanternsResult = { exitCode: -1, digests: [], error: error.message };
  }
})();
