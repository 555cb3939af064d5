// The page's sound output as an audio worklet, off the page's thread: plays
// the blocks of frames the run hands over (sound-queue.js) and reports how
// far it has got, which is the page's show clock while there is sound. A
// page that is not a secure context (served over plain http from another
// host than this one) has no worklets; there sound.js plays the same queue
// through a script processor on the page's thread.
import { SoundQueue } from './sound-queue.js';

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
