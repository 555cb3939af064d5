// A video file made in the browser: the frames and sound the run hands over
// (web/src/video_sink.h), encoded by the browser (WebCodecs) and muxed by
// Mediabunny, which is loaded only when a file is made.
//
// H.264 in MP4 where the browser encodes it, else VP9 in WebM; the sound AAC
// in MP4 where the browser has it, else Opus. Every frame and sound packet
// keeps the time the run gave it.
const kSoundBitRate = 192000;   // as the native file's AAC
const kKeyFrameSeconds = 2;     // as the native file's
// 11 Mbit/s at the show's rate: its busiest parts keep about 33 dB against
// the lossless picture (the native file about 36) and the encoder keeps up.
const kVideoBitsPerFrame = 160000;
// A track's time scale is its frame rate's own when at least this fine.
const kFinestTimeScale = 10000;
// How much may wait in the encoders before the run waits for them.
const kMostQueuedFrames = 3;
const kMostQueuedSound = 16;
const kMostWaitMs = 50;

const kVideoChoices = [
  { codec: 'avc1.640033', container: 'mp4', track: 'avc', extra: { avc: { format: 'avc' } } },
  { codec: 'vp09.00.51.08', container: 'webm', track: 'vp9', extra: {} },
];
const kColourSpace = { primaries: 'bt709', transfer: 'bt709', matrix: 'bt709', fullRange: false };

// `format`: the video's { width, height } and its sound's `sampleRate`, as
// the module makes them (its facts).
function videoConfig(choice, format, framesPerSecond) {
  return { codec: choice.codec, width: format.width, height: format.height, framerate: framesPerSecond,
           bitrate: Math.round(kVideoBitsPerFrame * framesPerSecond), bitrateMode: 'variable',
           latencyMode: 'quality', ...choice.extra };
}

// Opus in packets of 10 ms (not 20): the last one, padded, then ends the
// decoded sound less than a frame after the picture.
function soundConfig(codec, format) {
  return { codec, sampleRate: format.sampleRate, numberOfChannels: 2, bitrate: kSoundBitRate,
           ...(codec === 'opus' ? { opus: { frameDuration: 10000 } } : {}) };
}

// What this browser can make of `format`: { video, sound, format } (the
// encoders' choices), or { why } in words a visitor reads on the button.
export async function videoAbilities(format, framesPerSecond) {
  if (typeof VideoEncoder === 'undefined' || typeof AudioEncoder === 'undefined') {
    return { why: window.isSecureContext ? 'this browser cannot encode video (no WebCodecs)'
                                         : 'browsers encode video only on https pages' };
  }
  // WebKitGTK's web process aborts when its encoders are asked before its
  // media framework has started, which asking what the page plays starts.
  document.createElement('video').canPlayType('video/mp4');
  let video = null;
  for (const choice of kVideoChoices) {
    const { supported } = await VideoEncoder.isConfigSupported(videoConfig(choice, format, framesPerSecond));
    if (supported) { video = choice; break; }
  }
  if (!video) return { why: 'this browser encodes neither H.264 nor VP9' };
  const aac = video.container === 'mp4' && (await AudioEncoder.isConfigSupported(soundConfig('mp4a.40.2', format))).supported;
  const sound = aac ? { codec: 'mp4a.40.2', track: 'aac' } : { codec: 'opus', track: 'opus' };
  if (!aac && !(await AudioEncoder.isConfigSupported(soundConfig('opus', format))).supported) {
    return { why: 'this browser encodes neither AAC nor Opus' };
  }
  return { video, sound, format };
}

// Returns to the browser without a timer's delay.
function nextTask() {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve();
    channel.port2.postMessage(null);
  });
}

export class VideoFile {
  constructor(abilities) {
    this.abilities = abilities;
    this.failure = null;
    this.picture = null;      // a VideoFrame of the newest picture
    this.frames = 0;
    this.soundFrames = 0;
    this.durations = new Map();  // a frame's timestamp -> its length (microseconds)
    this.heldSound = null;    // the newest sound packet, whose end is cut to the sound's
    this.wake = null;         // ends a wait for the encoders
    this.muxing = { video: Promise.resolve(), sound: Promise.resolve() };
  }

  // Sets up the muxer and the encoders for `rate` ({ frames, seconds }:
  // frames every so many seconds); with `audible`, a sound track too.
  async open(audible, rate) {
    this.framesPerSecond = rate.frames / rate.seconds;
    this.keyInterval = Math.round(kKeyFrameSeconds * this.framesPerSecond);
    const mediabunny = await import('./mediabunny.js');
    this.mediabunny = mediabunny;
    const mp4 = this.abilities.video.container === 'mp4';
    this.output = new mediabunny.Output({
      format: mp4 ? new mediabunny.Mp4OutputFormat({ fastStart: 'in-memory' }) : new mediabunny.WebMOutputFormat(),
      target: new mediabunny.BufferTarget(),
    });
    this.videoTrack = new mediabunny.EncodedVideoPacketSource(this.abilities.video.track);
    // The MP4 track counts in the rate's own units where they are fine
    // enough (the show's rate: 125875ths of a second, 1796 a frame, as in the
    // native file), else in the muxer's (57600ths: 960 a frame at 60, and
    // fine enough for a last frame cut short).
    this.output.addVideoTrack(this.videoTrack,
                              rate.frames >= kFinestTimeScale ? { frameRate: this.framesPerSecond } : {});
    const fail = (error) => { this.failure ??= error; };
    this.videoEncoder = new VideoEncoder({
      output: (chunk, meta) => this.addVideo(chunk, meta),
      error: fail,
    });
    this.videoEncoder.configure(videoConfig(this.abilities.video, this.abilities.format, this.framesPerSecond));
    this.videoEncoder.ondequeue = () => this.wake?.();
    if (audible) {
      this.soundTrack = new mediabunny.EncodedAudioPacketSource(this.abilities.sound.track);
      this.output.addAudioTrack(this.soundTrack);
      this.soundEncoder = new AudioEncoder({ output: (chunk, meta) => this.addSound(chunk, meta), error: fail });
      this.soundEncoder.configure(soundConfig(this.abilities.sound.codec, this.abilities.format));
      this.soundEncoder.ondequeue = () => this.wake?.();
    }
    await this.output.start();
  }

  mux(kind, add) {
    this.muxing[kind] = this.muxing[kind].then(add).catch((error) => { this.failure ??= error; });
  }

  addVideo(chunk, meta) {
    const duration = this.durations.get(chunk.timestamp) ?? 0;
    this.durations.delete(chunk.timestamp);
    const packet = this.mediabunny.EncodedPacket.fromEncodedChunk(chunk).clone({ duration: duration / 1e6 });
    this.mux('video', () => this.videoTrack.add(packet, meta));
  }

  addSound(chunk, meta) {
    const packet = this.mediabunny.EncodedPacket.fromEncodedChunk(chunk);
    const held = this.heldSound;
    this.heldSound = { packet, meta };
    if (held) this.mux('sound', () => this.soundTrack.add(held.packet, held.meta));
  }

  // The picture of the frames from here on, as I420 planes.
  setPicture(planes) {
    this.picture?.close();
    this.picture = new VideoFrame(planes, { format: 'I420', codedWidth: this.abilities.format.width, codedHeight: this.abilities.format.height,
                                            timestamp: 0, colorSpace: kColourSpace });
  }

  addFrame(timestampUs, durationUs) {
    const frame = new VideoFrame(this.picture, { timestamp: timestampUs, duration: durationUs });
    this.durations.set(timestampUs, durationUs);
    this.videoEncoder.encode(frame, { keyFrame: this.frames % this.keyInterval === 0 });
    frame.close();
    this.frames += 1;
  }

  addSamples(stereo) {
    if (!this.soundEncoder) return;
    const numberOfFrames = stereo.length / 2;
    const data = new AudioData({ format: 'f32', sampleRate: this.abilities.format.sampleRate, numberOfChannels: 2, numberOfFrames,
                                 timestamp: Math.round(this.soundFrames * 1e6 / this.abilities.format.sampleRate), data: stereo });
    this.soundEncoder.encode(data);
    data.close();
    this.soundFrames += numberOfFrames;
  }

  busy() {
    return this.videoEncoder.encodeQueueSize > kMostQueuedFrames ||
      (this.soundEncoder?.encodeQueueSize ?? 0) > kMostQueuedSound;
  }

  // Returns to the browser at least once, and until the encoders can take
  // more: woken as they take a frame or a block of sound, and now and then
  // to see whether `stopped()`.
  async waitForRoom(stopped) {
    await nextTask();
    while (this.busy() && !this.failure && !stopped()) {
      await new Promise((resolve) => {
        this.wake = resolve;
        setTimeout(resolve, kMostWaitMs);
      });
    }
    if (this.failure) throw this.failure;
  }

  // Encodes what is left and writes the file: { bytes, mimeType }.
  async finish() {
    await this.videoEncoder.flush();
    if (this.soundEncoder) {
      await this.soundEncoder.flush();
      if (this.heldSound) {
        // The encoder's last packet is padded; the track ends with the sound.
        const { packet, meta } = this.heldSound;
        const end = this.soundFrames / this.abilities.format.sampleRate;
        const cut = packet.clone({ duration: Math.max(0, Math.min(packet.duration, end - packet.timestamp)) });
        this.mux('sound', () => this.soundTrack.add(cut, meta));
      }
    }
    await Promise.all([this.muxing.video, this.muxing.sound]);
    if (this.failure) throw this.failure;
    this.picture?.close();
    await this.output.finalize();
    return { bytes: new Uint8Array(this.output.target.buffer), mimeType: await this.output.getMimeType() };
  }

  async cancel() {
    this.picture?.close();
    for (const encoder of [this.videoEncoder, this.soundEncoder]) {
      if (encoder && encoder.state !== 'closed') encoder.close();
    }
    if (this.output && this.output.state !== 'canceled' && this.output.state !== 'finalized') await this.output.cancel();
  }
}
