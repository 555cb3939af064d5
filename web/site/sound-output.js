// The page's sound output: plays the blocks of frames the run hands over, in
// order, and reports how far it has got, which is the page's show clock
// while there is sound. It starts only once a cushion is queued, so that it
// does not run dry between two of the run's blocks; running dry after that
// is an underrun, counted, except at the run's end.
//
// It runs as an audio worklet, off the page's thread. A page that is not a
// secure context (served over plain http from another host than this one)
// has no worklets; there the page loads this file as a script of its own
// and plays through a script processor on its thread.
class SoundQueue {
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

if (typeof registerProcessor === 'function') {
  registerProcessor('lanterns-output', class extends AudioWorkletProcessor {
    constructor(options) {
      super();
      const { cushionFrames, keepFrames } = options.processorOptions;
      this.sound = new SoundQueue(cushionFrames, keepFrames);
      this.quanta = 0;
      this.port.onmessage = (event) => {
        if (!event.data.sendKept) { this.sound.take(event.data); return; }
        this.port.postMessage({ kept: this.sound.kept.slice(0, this.sound.keptFrames * 2) });
      };
    }

    process(inputs, outputs) {
      const left = outputs[0][0];
      const short = this.sound.fill(left, outputs[0][1] || left);
      this.quanta += 1;
      if (this.quanta % 4 === 0 || short) {
        this.port.postMessage(this.sound.report(currentTime + left.length / sampleRate));
      }
      return true;
    }
  });
}
