// The page's script: loads the show's module, fetches its data, and is the
// browser side of the run: the show clock, the canvas, the sound output, the
// keys. The run itself (machine, programs, player, pacing, drawing) is the
// C++ in lanterns.js / lanterns.wasm.
'use strict';

const kRefreshesPerSecond = 25175000 / 359200;  // 70.086
const kSampleRate = 48000;
// The sound queued ahead of the output, beyond the output's own latency.
const kSoundCushionRefreshes = 10;
// Frames of each call of the script processor, where there are no worklets;
// as it runs on the page's thread, between the run's steps, it keeps two
// calls more.
const kScriptFrames = 2048;
const kScriptCushionFrames = 2 * kScriptFrames;
const kMostBehindRefreshes = 7;  // 100 ms: a clock further ahead starts again

const params = new URLSearchParams(location.search);
const checkMode = params.has('check');
const autoplay = params.has('autoplay');
// For comparing with another build (`keep-sound=SECONDS`): the output keeps
// the first seconds of what it plays, and hands them over when asked.
const keepSoundFrames = Math.round(Number(params.get('keep-sound')) * kSampleRate) || 0;
let keptSoundArrived = null;
// The kept sound as base64 of little-endian floats, left and right in turn.
window.lanternsKeptSound = async () => {
  const kept = new Promise((resolve) => { keptSoundArrived = resolve; });
  sound.output.port.postMessage({ sendKept: true });
  const bytes = new Uint8Array((await kept).buffer);
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
};

const canvas = document.getElementById('screen');
const context = canvas.getContext('2d', { alpha: false });
const startScreen = document.getElementById('start');
const endScreen = document.getElementById('end');
const statusLine = document.getElementById('status');

const stats = { firstImageMs: null, startScreenMs: null, shownRefresh: -1, underruns: 0, offsetsMs: [],
                soundFrames: 0, soundOutput: null, audioState: null, running: false, exitCode: null, runs: 0 };
window.lanternsStats = stats;

let lanterns = null;  // the module
const ownFiles = { data: new Map(), music: null };  // the person's dropped files
let musicPath = null;

function say(text) { statusLine.textContent = text; }

// ---- The show clock ------------------------------------------------------

// Without sound: the browser's clock, standing still while the tab is hidden.
class WallShowClock {
  constructor() { this.base = 0; this.since = null; }
  now() {
    const running = this.since === null ? 0 : performance.now() - this.since;
    return (this.base + running) * kRefreshesPerSecond / 1000;
  }
  start() { if (this.since === null && !document.hidden) this.since = performance.now(); }
  pause() { if (this.since !== null) { this.base += performance.now() - this.since; this.since = null; } }
  resume() { this.start(); }
  restartAt(refresh) {
    this.base = refresh * 1000 / kRefreshesPerSecond;
    if (this.since !== null) this.since = performance.now();
  }
}

// With sound: the frames the audio output has played, as they are heard.
// The output's own timestamp says which instant of the audio's time is being
// heard at which moment of the page's clock; carried on by the page's clock,
// it moves smoothly between the output's steps. It stands still while the
// tab is hidden (the context is suspended) and whenever the run falls behind.
class SoundShowClock {
  constructor(audioContext, output) {
    this.audio = audioContext;
    this.output = output;
    // The frames played by the audio time `time` (the worklet's last report).
    this.report = { played: 0, time: 0, started: false, underruns: 0 };
    this.posted = 0;
    this.ended = false;  // no more frames come: the clock runs on past them
    output.port.onmessage = (event) => {
      if (event.data.kept) { keptSoundArrived(event.data.kept); return; }
      this.report = event.data;
      stats.underruns = event.data.underruns;
      stats.audioState = audioContext.state;
    };
  }
  // The audio time being heard now.
  heardTime() {
    const audio = this.audio;
    const stamp = audio.getOutputTimestamp ? audio.getOutputTimestamp() : {};
    if (!(stamp.performanceTime > 0)) return audio.currentTime - this.latency();
    // Never past what the output has rendered (while suspended, nothing).
    return Math.min(stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000,
                    audio.currentTime);
  }
  heardFrames() {
    const r = this.report;
    if (!r.started) return 0;
    const played = r.played + (this.heardTime() - r.time) * kSampleRate;
    return Math.max(0, this.ended ? played : Math.min(played, this.posted));
  }
  // Seconds from a frame's being handed to the output to its being heard.
  latency() {
    return this.output.bufferSeconds + (this.audio.outputLatency || 0) + (this.audio.baseLatency || 0);
  }
  now() { return this.heardFrames() * kRefreshesPerSecond / kSampleRate; }
  start() {}
  pause() { this.audio.suspend(); }
  resume() { this.audio.resume(); }
  restartAt() {}  // it cannot run ahead of the frames it was given
}

let clock = new WallShowClock();
let sound = null;  // { audio, output, gain, clock } once the sound is on
let muted = params.has('mute');

document.addEventListener('visibilitychange', () => {
  if (document.hidden) clock.pause(); else clock.resume();
});

// ---- The browser side of the run (page_host.h) ---------------------------

function resizeCanvas() {
  const ratio = window.devicePixelRatio || 1;
  const width = Math.max(1, Math.round(canvas.clientWidth * ratio));
  const height = Math.max(1, Math.round(canvas.clientHeight * ratio));
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
  }
}
window.addEventListener('resize', resizeCanvas);

let picture = null;  // what draw() puts on the canvas
const pageHost = {
  showClock(reached) {
    const now = clock.now();
    if (now > reached + kMostBehindRefreshes) { clock.restartAt(reached); return reached; }
    return now;
  },
  canvasWidth() { resizeCanvas(); return canvas.width; },
  canvasHeight() { return canvas.height; },
  draw(bytes, width, height, refresh) {
    // One ImageData for as long as the canvas keeps its size: no garbage per frame.
    if (!picture || picture.width !== width || picture.height !== height) picture = new ImageData(width, height);
    picture.data.set(bytes);
    context.putImageData(picture, 0, 0);
    stats.shownRefresh = refresh;
    if (stats.firstImageMs === null) stats.firstImageMs = performance.now();
    if (sound && stats.offsetsMs.length < 100000) {
      // Where the sound stands against the picture just put up.
      stats.offsetsMs.push((sound.clock.heardFrames() / kSampleRate - refresh / kRefreshesPerSecond) * 1000);
    }
  },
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

// ---- Data, music, options ------------------------------------------------

function writeFile(path, bytes) {
  lanterns.FS.writeFile(path, new Uint8Array(bytes));
}

async function fetchBytes(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: ${response.status} ${response.statusText}`);
  return response.arrayBuffer();
}

function folderUrl(text) {
  const url = new URL(text, location.href);
  if (!url.pathname.endsWith('/')) url.pathname += '/';
  return url;
}

// Fills /data (the person's own files, and the data URL's), /sample (the
// bundled sample) and the module; the words of the run's command line. As
// `--data` to the runner, a data URL is taken as it is: a file it lacks is
// lacking, and the part that reads it stops with "Cannot open file".
async function prepareRun() {
  const FS = lanterns.FS;
  for (const folder of ['/data', '/sample', '/music']) {
    if (!FS.analyzePath(folder).exists) FS.mkdir(folder);
    for (const name of FS.readdir(folder)) if (name !== '.' && name !== '..') FS.unlink(`${folder}/${name}`);
  }
  const names = ['LANTERNS.05H', 'LANTERNS.04H'];
  const dataNamed = params.has('data');
  if (dataNamed) {
    const base = folderUrl(params.get('data'));
    const lacking = [];
    await Promise.all(names.map(async (name) => {
      try { writeFile(`/data/${name}`, await fetchBytes(new URL(name, base))); } catch (error) {
        lacking.push(error.message);
      }
    }));
    if (lacking.length > 0) say(`data: ${lacking.sort().join('; ')}`);
  } else {
    await Promise.all(names.map(async (name) => writeFile(`/sample/${name}`, await fetchBytes(`data/${name}`))));
  }
  for (const [name, bytes] of ownFiles.data) writeFile(`/data/${name}`, bytes);
  musicPath = null;
  if (ownFiles.music) {
    musicPath = `/music/${ownFiles.music.name}`;
    writeFile(musicPath, ownFiles.music.bytes);
  } else if (params.has('music')) {
    const url = new URL(params.get('music'), location.href);
    musicPath = '/music/' + (decodeURIComponent(url.pathname.split('/').pop()) || 'module');
    writeFile(musicPath, await fetchBytes(url));
  }
  const words = params.has('program') ? ['run', params.get('program')] : ['show'];
  if (dataNamed) words.push('--data', '/data');
  if (musicPath) words.push('--music', musicPath);
  for (const seconds of params.getAll('key-at')) words.push('--key-at', seconds);
  if (params.has('no-player')) words.push('--no-player');
  return words.join('\n');
}

// ---- Running -------------------------------------------------------------

const messages = [];
function printError(text) {
  messages.push(text);
  console.warn(text);
  if (text.startsWith('lanterns: ') && !checkMode) say(text.slice('lanterns: '.length));
}

// The module loads while the start screen shows; a start before then waits.
let moduleReady = null;
function loadModule() {
  moduleReady = createLanterns({ print: (text) => console.log(text), printErr: printError })
    .then((module) => { lanterns = module; lanterns.lanternsPage = pageHost; });
  return moduleReady;
}

async function runCheck() {
  const words = await prepareRun();
  const started = performance.now();
  const exitCode = await lanterns.ccall('lanterns_play', 'number', ['string', 'number', 'number', 'number'],
                                        [words, 1, 0, 0], { async: true });
  const text = lanterns.UTF8ToString(lanterns.ccall('lanterns_digests', 'number', [], []));
  window.lanternsResult = { exitCode, digests: text.split('\n').filter((line) => line !== ''),
                            seconds: (performance.now() - started) / 1000, messages };
}

// The sound output (sound-output.js) as an audio worklet, or, in a page that
// is not a secure context, as a script processor on the page's thread, with
// a port of its own that works as the worklet's does.
async function soundOutput(audio) {
  let cushionFrames = Math.ceil(kSoundCushionRefreshes * kSampleRate / kRefreshesPerSecond);
  if (audio.audioWorklet) {
    await audio.audioWorklet.addModule('sound-output.js');
    const node = new AudioWorkletNode(audio, 'lanterns-output', {
      numberOfInputs: 0, outputChannelCount: [2], processorOptions: { cushionFrames, keepFrames: keepSoundFrames },
    });
    return { node, port: node.port, kind: 'worklet', bufferSeconds: 0, cushionFrames };
  }
  cushionFrames += kScriptCushionFrames;
  const node = audio.createScriptProcessor(kScriptFrames, 0, 2);
  const queue = new SoundQueue(cushionFrames, keepSoundFrames);
  const port = {
    onmessage: null,
    postMessage: (message) => {
      if (message.sendKept) port.onmessage({ data: { kept: queue.kept.slice(0, queue.keptFrames * 2) } });
      else queue.take(message);
    },
  };
  node.onaudioprocess = (event) => {
    const out = event.outputBuffer;
    queue.fill(out.getChannelData(0), out.getChannelData(1));
    if (port.onmessage) port.onmessage({ data: queue.report(event.playbackTime + out.duration) });
  };
  return { node, port, kind: 'script', bufferSeconds: kScriptFrames / kSampleRate, cushionFrames };
}

async function startSound() {
  if (autoplay || !window.AudioContext) return null;
  try {
    const audio = new AudioContext({ sampleRate: kSampleRate, latencyHint: 'interactive' });
    const output = await soundOutput(audio);
    const gain = audio.createGain();
    gain.gain.value = muted ? 0 : 1;
    output.node.connect(gain).connect(audio.destination);
    await audio.resume();
    stats.soundOutput = output.kind;
    return { audio, output, gain, clock: new SoundShowClock(audio, output) };
  } catch (error) {
    say(`no sound: ${error.message}`);
    return null;
  }
}

async function runLive() {
  endScreen.classList.add('hidden');
  let words;
  try {
    words = await prepareRun();
  } catch (error) {
    // A file that could not be fetched: said on the page, nothing runs.
    say(error.message);
    endScreen.classList.remove('hidden');
    return;
  }
  if (sound) {
    sound.output.port.postMessage({ reset: true });
    sound.clock = new SoundShowClock(sound.audio, sound.output);
    clock = sound.clock;
  } else {
    clock = new WallShowClock();
    clock.start();
  }
  stats.running = true;
  stats.runs += 1;
  // The machine runs ahead of the picture by the output's latency and the cushion.
  const lead = sound ? Math.ceil((sound.output.cushionFrames / kSampleRate + sound.clock.latency()) * kRefreshesPerSecond) : 0;
  stats.exitCode = await lanterns.ccall('lanterns_play', 'number', ['string', 'number', 'number', 'number'],
                                        [words, 0, sound ? 1 : 0, lead], { async: true });
  stats.running = false;
  endScreen.classList.remove('hidden');
}

// The picture: at each animation frame, the newest image that is due.
function animationFrame() {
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
  startScreen.classList.add('hidden');
  sound = await startSound();
  await moduleReady;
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

// Own files: the two data files by name (DOS names match without regard to
// case), anything else as the module to play.
async function takeFiles(files) {
  for (const file of files) {
    const name = file.name.toUpperCase();
    const bytes = await file.arrayBuffer();
    if (name === 'LANTERNS.05H' || name === 'LANTERNS.04H') ownFiles.data.set(name, bytes);
    else ownFiles.music = { name: file.name.replace(/[^A-Za-z0-9._-]/g, '_'), bytes };
  }
  say(`playing with ${[...ownFiles.data.keys(), ownFiles.music ? ownFiles.music.name : null].filter(Boolean).join(', ')}`);
  if (stats.running) {
    // The run ends; the next one starts with the files.
    lanterns._lanterns_stop(0);
    while (stats.running) await new Promise((resolve) => setTimeout(resolve, 10));
  }
  if (started) await runLive(); else await start(null);
}
document.addEventListener('dragover', (event) => event.preventDefault());
document.addEventListener('drop', (event) => {
  event.preventDefault();
  if (event.dataTransfer.files.length > 0) takeFiles(event.dataTransfer.files);
});
document.getElementById('pick').addEventListener('change', (event) => takeFiles(event.target.files));

// ---- Start ---------------------------------------------------------------

(async () => {
  try {
    loadModule();
    await moduleReady;
    if (checkMode) {
      startScreen.classList.add('hidden');
      await runCheck();
      return;
    }
    requestAnimationFrame(animationFrame);
    if (autoplay) {
      await start(null);
    } else {
      document.getElementById('start-text').textContent = 'click or press a key to start';
      stats.startScreenMs = performance.now();
    }
  } catch (error) {
    say(error.message);
    window.lanternsResult = { exitCode: -1, digests: [], error: error.message };
  }
})();
