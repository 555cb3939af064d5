// The sound output (sound-output.js) as an audio worklet, or, in a page that
// is not a secure context, as a script processor on the page's thread, with
// a port of its own that works as the worklet's does.
import { refreshesPerSecond, sampleRate, SoundShowClock } from './show-clock.js';
import { SoundQueue } from './sound-queue.js';
import { stats } from './stats.js';

// The rate the page asks the browser's sound for, in the event that starts
// the show, which may come before the module has loaded: checked against
// the module's own (its sound's frames a second) once it has.
const kOutputRateHz = 48000;
// The sound queued ahead of the output, beyond the output's own latency.
const kSoundCushionRefreshes = 10;
// Frames of each call of the script processor, where there are no worklets;
// as it runs on the page's thread, between the run's steps, it keeps two
// calls more.
const kScriptFrames = 2048;
const kScriptCushionFrames = 2 * kScriptFrames;

async function soundOutput(audio, keepFrames) {
  let cushionFrames = Math.ceil(kSoundCushionRefreshes * sampleRate / refreshesPerSecond);
  if (audio.audioWorklet) {
    await audio.audioWorklet.addModule('sound-output.js');
    const node = new AudioWorkletNode(audio, 'lanterns-output', {
      numberOfInputs: 0, outputChannelCount: [2], processorOptions: { cushionFrames, keepFrames },
    });
    return { node, port: node.port, kind: 'worklet', bufferSeconds: 0, cushionFrames };
  }
  cushionFrames += kScriptCushionFrames;
  const node = audio.createScriptProcessor(kScriptFrames, 0, 2);
  const queue = new SoundQueue(cushionFrames, keepFrames);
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
  return { node, port, kind: 'script', bufferSeconds: kScriptFrames / sampleRate, cushionFrames };
}

// How long the browser has to start its sound: past that the show starts
// without (a browser without a sound device may never start it, nor say so).
const kSoundStartMs = 1000;

function soundWithin(setUp) {
  let timer = null;
  const late = new Promise((resolve) => { timer = setTimeout(() => resolve(null), kSoundStartMs); });
  return Promise.race([setUp, late]).finally(() => clearTimeout(timer));
}

// The page's sound: { audio, output, gain, clock, newClock(), queue(samples),
// end(), reset(), plays(), setMuted(muted), rest(), wake() }, or null where
// there is none, said through `onProblem`. Called in the event that starts
// the show (a phone's browser starts sound only there), it asks for the
// sound at once. `keepSeconds` (keep-sound): the output keeps the first
// seconds of what it plays, and hands them over to `keptSound()`. The
// output's cushion is counted in refreshes, known once `moduleReady` is;
// the browser's second to start its sound counts from then. `audio`: a
// context made in the starting event where that came before the page's
// scripts (index.html), taken in place of a new one.
export async function startSound({ muted, keepSeconds, onProblem, moduleReady, audio: early = null }) {
  if (!window.AudioContext) {
    onProblem('This browser plays no sound; the show plays without it.');
    return null;
  }
  let audio = null;
  try {
    // Made and asked to start at once, while the person's tap, click or key
    // still counts.
    // (or earlier, in the start's own event: `early`, when of the output's rate).
    if (early && early.sampleRate !== kOutputRateHz) early.close().catch(() => {});
    audio = early && early.sampleRate === kOutputRateHz
      ? early : new AudioContext({ sampleRate: kOutputRateHz, latencyHint: 'interactive' });
    const resumed = audio.resume();
    resumed.catch(() => {});  // said below, by the state
    await moduleReady;
    if (audio.sampleRate !== sampleRate) {
      throw new Error(`the sound plays at ${audio.sampleRate} Hz, the show's at ${sampleRate} Hz`);
    }
    const keepFrames = Math.round(keepSeconds * sampleRate) || 0;
    const setUp = (async () => {
      const output = await soundOutput(audio, keepFrames);
      await resumed;
      return output;
    })();
    setUp.catch(() => {});  // a failure after the second is not waited for
    const output = await soundWithin(setUp);
    if (!output || audio.state !== 'running') {
      audio.close().catch(() => {});
      onProblem('The browser did not start the sound within a second; the show plays without it.');
      return null;
    }
    const gain = audio.createGain();
    gain.gain.value = muted ? 0 : 1;
    output.node.connect(gain).connect(audio.destination);
    stats.soundOutput = output.kind;
    let keptArrived = null;
    const sound = {
      audio, output, gain,
      // Between runs the output rests: a running output of WebKitGTK's
      // (its sound pipeline, even playing silence) leaves its video encoder
      // hardly any time, and a video is made with no sound playing. The
      // next run wakes it (the browser took the start's gesture for the
      // context, so no new one is needed).
      rest: () => (audio.state === 'running' ? audio.suspend() : Promise.resolve()).catch(() => {}),
      // (A hidden tab's stays suspended: the clock resumes it on coming back.)
      wake: () => (audio.state === 'suspended' && !document.hidden ? audio.resume() : Promise.resolve())
        .catch(() => {}),
      // Sound goes to the output while it plays; not once its clock stood still.
      plays: () => !sound.clock.stoodStill,
      // The next block of the run's sound, left and right in turn.
      queue(samples) {
        sound.clock.posted += samples.length / 2;
        output.port.postMessage({ samples }, [samples.buffer]);
      },
      // No more sound comes for this run.
      end() {
        sound.clock.ended = true;
        output.port.postMessage({ end: true });
      },
      // A new run: what the last left queued goes.
      reset() { output.port.postMessage({ reset: true }); },
      setMuted(muted) { gain.gain.value = muted ? 0 : 1; },
      newClock() {
        sound.clock = new SoundShowClock(audio, output, (kept) => keptArrived(kept), () => {
          // Its frames are no longer handed over: nothing would play them.
          output.node.disconnect();
          onProblem('The sound stopped: the browser\'s sound clock stands still. The show goes on without sound.');
        });
        return sound.clock;
      },
      // The kept sound as base64 of little-endian floats, left and right in turn.
      async keptSound() {
        const kept = new Promise((resolve) => { keptArrived = resolve; });
        output.port.postMessage({ sendKept: true });
        const bytes = new Uint8Array((await kept).buffer);
        let text = '';
        for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
        return btoa(text);
      },
    };
    sound.newClock();
    return sound;
  } catch (error) {
    audio?.close().catch(() => {});
    onProblem(`No sound (${error.message}); the show plays without it.`);
    return null;
  }
}
