// The queue of the page's sound output (sound-output.js): the blocks of
// frames the run hands over, played in order, with how far it has got. It
// starts only once a cushion is queued, so that it does not run dry between
// two of the run's blocks; running dry after that is an underrun, counted,
// except at the run's end. Pure, so that node tests it without a browser.
export class SoundQueue {
  // `keepFrames`: how many of the first frames played to keep, left and
  // right in turn, for a test to compare.
  constructor(cushionFrames, keepFrames = 0) {
    this.cushion = cushionFrames;
    this.kept = new Float32Array(keepFrames * 2);
    this.reset();
  }

  reset() {
    this.queue = [];
    this.offset = 0;  // frames of queue[0] already played
    this.queued = 0;  // frames waiting
    this.played = 0;
    this.started = false;
    this.ended = false;
    this.underruns = 0;
    this.keptFrames = 0;
  }

  // A message of the page: { samples } (left and right in turn), { end } or
  // { reset }.
  take(message) {
    if (message.samples) {
      this.queue.push(message.samples);
      this.queued += message.samples.length / 2;
    } else if (message.end) {
      this.ended = true;
    } else if (message.reset) {
      this.reset();
    }
  }

  // Fills `left` and `right` with the next frames; returns whether it ran
  // short.
  fill(left, right) {
    const frames = left.length;
    if (!this.started && (this.queued >= this.cushion || this.ended)) this.started = true;
    let filled = 0;
    if (this.started) {
      while (filled < frames && this.queue.length > 0) {
        const block = this.queue[0];
        const take = Math.min(frames - filled, block.length / 2 - this.offset);
        for (let i = 0; i < take; ++i) {
          left[filled + i] = block[(this.offset + i) * 2];
          right[filled + i] = block[(this.offset + i) * 2 + 1];
        }
        filled += take;
        this.offset += take;
        if (this.offset * 2 >= block.length) { this.queue.shift(); this.offset = 0; }
      }
      this.queued -= filled;
      this.played += filled;
      // After the run's end the silence counts as played: the show clock
      // goes on, so that the last picture comes at its time.
      if (filled < frames && this.ended) this.played += frames - filled;
      else if (filled < frames) this.underruns += 1;
    }
    for (let i = filled; i < frames; ++i) { left[i] = 0; right[i] = 0; }
    if (this.started) this.keep(left, right);
    return filled < frames;
  }

  keep(left, right) {
    const count = Math.min(left.length, this.kept.length / 2 - this.keptFrames);
    for (let i = 0; i < count; ++i) {
      this.kept[(this.keptFrames + i) * 2] = left[i];
      this.kept[(this.keptFrames + i) * 2 + 1] = right[i];
    }
    this.keptFrames += count;
  }

  // What the page's clock needs: `played` frames by audio time `time`.
  report(time) {
    return { played: this.played, underruns: this.underruns, time, started: this.started };
  }
}
