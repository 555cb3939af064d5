// The sound output (sound-output.js) as an audio worklet, or, in a page that
// is not a secure context, as a script processor on the page's thread, with
// a port of its own that works as the worklet's does.
import { kSampleRate, refreshesPerSecond, SoundShowClock } from './show-clock.js';
import { stats } from './stats.js';

// The sound queued ahead of the output, beyond the output's own latency.
const kSoundCushionRefreshes = 10;
// Frames of each call of the script processor, where there are no worklets;
// as it runs on the page's thread, between the run's steps, it keeps two
// calls more.
const kScriptFrames = 2048;
const kScriptCushionFrames = 2 * kScriptFrames;

async function soundOutput(audio, keepFrames) {
  let cushionFrames = Math.ceil(kSoundCushionRefreshes * kSampleRate / refreshesPerSecond);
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
  return { node, port, kind: 'script', bufferSeconds: kScriptFrames / kSampleRate, cushionFrames };
}

// The page's sound: { audio, output, gain, clock, newClock() }, or null where
// there is none. `keepSeconds` (keep-sound): the output keeps the first
// seconds of what it plays, and hands them over to `keptSound()`. The
// output's cushion is counted in refreshes, known once `moduleReady` is.
export async function startSound({ muted, keepSeconds, onProblem, moduleReady }) {
  if (!window.AudioContext) return null;
  try {
    // Made at once, while the person's click or key still counts.
    const audio = new AudioContext({ sampleRate: kSampleRate, latencyHint: 'interactive' });
    await moduleReady;
    const keepFrames = Math.round(keepSeconds * kSampleRate) || 0;
    const output = await soundOutput(audio, keepFrames);
    const gain = audio.createGain();
    gain.gain.value = muted ? 0 : 1;
    output.node.connect(gain).connect(audio.destination);
    await audio.resume();
    stats.soundOutput = output.kind;
    let keptArrived = null;
    const sound = {
      audio, output, gain,
      newClock() { sound.clock = new SoundShowClock(audio, output, (kept) => keptArrived(kept)); return sound.clock; },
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
    onProblem(`no sound: ${error.message}`);
    return null;
  }
}
