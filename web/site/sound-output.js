// The page's sound output: plays the blocks of frames the run hands over, in
// order, and reports how far it has got, which is the page's show clock
// while there is sound. It starts only once a cushion is queued, so that it
// does not run dry between two of the run's blocks; running dry after that
// is an underrun, counted, except at the run's end.
class LanternsOutput extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.cushion = options.processorOptions.cushionFrames;
    this.queue = [];
    this.offset = 0;  // frames of queue[0] already played
    this.queued = 0;  // frames waiting
    this.played = 0;
    this.started = false;
    this.ended = false;
    this.underruns = 0;
    this.quanta = 0;
    this.port.onmessage = (event) => {
      const message = event.data;
      if (message.samples) {
        this.queue.push(message.samples);
        this.queued += message.samples.length / 2;
      } else if (message.end) {
        this.ended = true;
      } else if (message.reset) {
        this.queue = []; this.offset = 0; this.queued = 0; this.played = 0;
        this.started = false; this.ended = false; this.underruns = 0;
      }
    };
  }

  process(inputs, outputs) {
    const left = outputs[0][0];
    const right = outputs[0][1] || outputs[0][0];
    const frames = left.length;
    if (!this.started && (this.queued >= this.cushion || this.ended)) {
      this.started = true;
    }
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
    this.quanta += 1;
    if (this.quanta % 4 === 0 || filled < frames) {
      this.port.postMessage({ played: this.played, underruns: this.underruns, time: currentTime,
                              started: this.started });
    }
    return true;
  }
}
registerProcessor('lanterns-output', LanternsOutput);
