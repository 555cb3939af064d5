// The show clock: where the show stands, in refreshes since its start. With
// sound it is the frames the audio output has played, as they are heard;
// without, the browser's clock. Both stand still while the tab is hidden.
import { stats } from './stats.js';

// The show's refreshes a second (70.086) and its sound's frames a second, as
// the module says; known once the module has loaded (takeShowRate), before
// any clock runs.
export let refreshesPerSecond = NaN;
export let sampleRate = NaN;
export function takeShowRate(facts) {
  refreshesPerSecond = facts.refreshHz;
  sampleRate = facts.sampleRate;
}

// Without sound: the browser's clock, standing still while the tab is hidden.
export class WallShowClock {
  constructor() { this.base = 0; this.since = null; }
  now() {
    const running = this.since === null ? 0 : performance.now() - this.since;
    return (this.base + running) * refreshesPerSecond / 1000;
  }
  start() { if (this.since === null && !document.hidden) this.since = performance.now(); }
  pause() { if (this.since !== null) { this.base += performance.now() - this.since; this.since = null; } }
  resume() { this.start(); }
  restartAt(refresh) {
    this.base = refresh * 1000 / refreshesPerSecond;
    if (this.since !== null) this.since = performance.now();
  }
}

// How long a sound clock may stand still, in the page's time, while frames
// wait to be heard, before the picture goes on by the browser's clock.
const kStandStillMs = 1000;

// The output timestamp of `audio` where it is one: a moment of the page's
// clock that has passed, lately. Some browsers give a moment on another
// clock, which would hold the show back for good.
function outputStamp(audio) {
  const stamp = audio.getOutputTimestamp ? audio.getOutputTimestamp() : {};
  const age = performance.now() - stamp.performanceTime;
  return stamp.performanceTime > 0 && age >= 0 && age < kStandStillMs ? stamp : null;
}

// With sound: the frames the audio output has played, as they are heard.
// The output's own timestamp says which instant of the audio's time is being
// heard at which moment of the page's clock; carried on by the page's clock,
// it moves smoothly between the output's steps. It stands still while the
// tab is hidden (the context is suspended) and whenever the run falls behind.
// Should it stand still while frames wait to be heard (the output reports
// nothing, or its time does not move), it becomes the browser's clock from
// where it stood, and says so through `onStandStill`: the picture is never
// held back by a sound that does not play.
export class SoundShowClock {
  // `onKept` takes the kept sound when the output sends it (keep-sound).
  constructor(audioContext, output, onKept, onStandStill) {
    this.audio = audioContext;
    this.output = output;
    this.onStandStill = onStandStill;
    // The frames played by the audio time `time` (the worklet's last report).
    this.report = { played: 0, time: 0, started: false, underruns: 0 };
    this.posted = 0;
    this.ended = false;  // no more frames come: the clock runs on past them
    this.last = { frames: 0, at: performance.now() };
    this.wall = null;  // the browser's clock, once this one stood still
    this.paused = false;
    output.port.onmessage = (event) => {
      if (event.data.kept) { onKept(event.data.kept); return; }
      this.report = event.data;
      stats.underruns = event.data.underruns;
      stats.audioState = audioContext.state;
    };
  }
  get stoodStill() { return this.wall !== null; }
  // The audio time being heard now.
  heardTime() {
    const audio = this.audio;
    const stamp = outputStamp(audio);
    if (!stamp) return audio.currentTime - this.latency();
    // Never past what the output has rendered (while suspended, nothing).
    return Math.min(stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000,
                    audio.currentTime);
  }
  heardFrames() {
    const r = this.report;
    if (!r.started) return 0;
    const played = r.played + (this.heardTime() - r.time) * sampleRate;
    return Math.max(0, this.ended ? played : Math.min(played, this.posted));
  }
  // Seconds from a frame's being handed to the output to its being heard.
  latency() {
    return this.output.bufferSeconds + (this.audio.outputLatency || 0) + (this.audio.baseLatency || 0);
  }
  now() {
    if (this.wall) return this.wall.now();
    const frames = this.heardFrames();
    const at = performance.now();
    const waiting = this.posted > frames + 1 && !this.ended && !this.paused;
    if (frames !== this.last.frames || !waiting) this.last = { frames, at };
    const refresh = frames * refreshesPerSecond / sampleRate;
    if (at - this.last.at > kStandStillMs) {
      this.wall = new WallShowClock();
      this.wall.restartAt(refresh);
      this.wall.start();
      this.onStandStill();
    }
    return refresh;
  }
  start() {}
  // Paused (a hidden tab, the visitor's Pause), it stands still by design.
  pause() {
    this.paused = true;
    if (this.wall) this.wall.pause(); else this.audio.suspend();
  }
  resume() {
    this.paused = false;
    this.last = { frames: this.last.frames, at: performance.now() };
    if (this.wall) this.wall.resume(); else this.audio.resume();
  }
  restartAt(refresh) { if (this.wall) this.wall.restartAt(refresh); }  // with sound it cannot run ahead
}
