// The browser side of a run (web/src/page_host.h): the show clock, the
// canvas and the sound output, as the run's C++ calls them. It owns the
// clock of the run that plays and the sound, once there is sound.
import { refreshesPerSecond, sampleRate, WallShowClock } from './show-clock.js';
import { stats } from './stats.js';

// At most this many picture/sound offsets are kept for the measurements.
const kOffsetsKept = 100000;

export class PageHost {
  constructor(picture, { muted }) {
    this.picture = picture;
    this.clock = new WallShowClock();
    this.sound = null;  // from startSound(), once the sound is on
    this.muted = muted;
    stats.muted = muted;
    this.offsetsNoted = 0;
    picture.onShown = (refresh) => this.shown(refresh);
    // Why the show stands still: 'hidden' (a hidden tab), 'visitor' (Pause).
    // The clock and its sound stop at the first and go on, from the same
    // refresh, once none is left.
    this.pauses = new Set();
    stats.paused = false;
    document.addEventListener('visibilitychange', () => {
      if (document.hidden) this.pause('hidden'); else this.resume('hidden');
    });
  }

  pause(why) {
    if (this.pauses.size === 0) this.clock.pause();
    this.pauses.add(why);
    stats.paused = this.pauses.has('visitor');
  }

  resume(why) {
    if (!this.pauses.delete(why)) return;
    if (this.pauses.size === 0) this.clock.resume();
    stats.paused = this.pauses.has('visitor');
  }

  setPaused(paused) { if (paused) this.pause('visitor'); else this.resume('visitor'); }

  // The sound the page started (or null): its clock is the show clock.
  useSound(sound) {
    this.sound = sound;
    if (sound) this.clock = sound.clock;
  }

  setMuted(muted) {
    this.muted = muted;
    stats.muted = muted;
    this.sound?.setMuted(muted);
  }

  // A new run starts: a clock from its start, and the sound's queue emptied.
  startRun() {
    if (this.sound) {
      this.sound.reset();
      this.clock = this.sound.newClock();
    } else {
      this.clock = new WallShowClock();
      this.clock.start();
    }
    // A new run plays: the visitor's pause was the last run's.
    this.pauses.delete('visitor');
    stats.paused = false;
    if (this.pauses.size > 0) this.clock.pause();
  }

  // How far the machine runs ahead of the picture, in refreshes: the sound
  // output's latency and its cushion; none without sound.
  leadRefreshes() {
    const sound = this.sound;
    if (!sound) return 0;
    return Math.ceil((sound.output.cushionFrames / sampleRate + sound.clock.latency()) * refreshesPerSecond);
  }

  soundPlays() { return this.sound !== null && this.sound.plays(); }

  // Where the sound stands against the picture just put up.
  shown(refresh) {
    if (!this.soundPlays() || this.offsetsNoted >= kOffsetsKept) return;
    this.offsetsNoted += 1;
    stats.offsetsMs.push((this.sound.clock.heardFrames() / sampleRate - refresh / refreshesPerSecond) * 1000);
  }

  // ---- page_host.h -------------------------------------------------------

  showClock() { return this.clock.now(); }
  restartShowClock(refresh) { this.clock.restartAt(refresh); }
  drawIndexed(heap, indices, palette, refresh) { this.picture.drawIndexed(heap, indices, palette, refresh); }
  drawRgba(heap, offset, width, height, refresh) { this.picture.drawRgba(heap, offset, width, height, refresh); }
  soundEnded() { this.sound?.end(); }
  audio(samples) {
    if (!this.soundPlays()) return;
    stats.soundFrames += samples.length / 2;
    this.sound.queue(samples);
  }
}
