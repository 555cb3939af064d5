// The worker that makes the stroke script of a visitor's clip or animated
// GIF, off the page's thread: asked { bytes, fit }, it answers { bytes,
// figures } (the script and the figures `script make` prints), { still,
// bytes } for a GIF of one image (a picture, the bytes handed back), or
// { error } in words.
//
// The making is the makers' module (lanterns-makers.wasm), the same C++ as
// `lanterns script make`: it reads a GIF's bytes itself. A clip (MP4, MOV,
// Matroska, WebM) is demuxed here with Mediabunny and decoded with
// WebCodecs' VideoDecoder as fast as it goes; each frame's planes, as the
// decoder gives them, go to the module with its time in the container's own
// units, where the command's scaler brings them down. So a clip whose
// decoding is exact (H.264, VP9) gives the command's script to the byte.
/* global createLanternsMakers */
importScripts('lanterns-makers.js');

// How far the decoder may run ahead of the making, in frames.
const kFramesAhead = 6;
// The planes of each frame format the module takes: chroma subsampling as
// shifts, and chroma stored in pairs.
const kPlaneFormats = {
  I420: { shiftX: 1, shiftY: 1, pairs: false },
  I420A: { shiftX: 1, shiftY: 1, pairs: false },
  I422: { shiftX: 1, shiftY: 0, pairs: false },
  I444: { shiftX: 0, shiftY: 0, pairs: false },
  NV12: { shiftX: 1, shiftY: 1, pairs: true },
};

function textAt(module, pointer) {
  const end = module.HEAPU8.indexOf(0, pointer);
  return new TextDecoder().decode(module.HEAPU8.subarray(pointer, end));
}

// One making in the module; its problems are Errors in words.
class Making {
  constructor(module, fit) {
    this.module = module;
    this.making = module._lanterns_script_making(fit ? 1 : 0);
  }

  problem() { return new Error(textAt(this.module, this.module._lanterns_script_problem(this.making))); }

  // A view of `size` bytes of room in the module's memory.
  room(size) {
    const at = this.module._lanterns_script_bytes_room(this.making, size);
    if (!at) throw new Error('out of memory');
    return this.module.HEAPU8.subarray(at, at + size);
  }

  wants(seconds) { return this.module._lanterns_script_wants(this.making, seconds) === 1; }

  // { bytes, figures } of the frames given; `holds`: the input went on
  // past the pass (its last frame holds), else it ended where its last
  // frame does.
  make(holds) {
    const made = this.module._lanterns_script_make(this.making, holds ? 1 : 0);
    if (!made) throw this.problem();
    const size = this.module._lanterns_script_size(this.making);
    return { bytes: this.module.HEAPU8.slice(made, made + size),
             figures: JSON.parse(textAt(this.module, this.module._lanterns_script_figures(this.making))) };
  }

  end() { this.module._lanterns_script_making_end(this.making); }
}

// The GIF's frames, read by the module: whether they ran out before the
// pass did; null for a GIF of one image.
function readGif(making, bytes) {
  making.room(bytes.length).set(bytes);
  if (making.module._lanterns_script_gif_images(making.making) < 2) return null;
  const read = making.module._lanterns_script_add_gif(making.making);
  if (read < 0) throw making.problem();
  return read === 1;
}

// The container's track matrix in the whole numbers it is stored in:
// 16.16, with the third column in 2.30.
function storedMatrix(matrix) {
  return matrix.map((value, at) => Math.round(value * (at % 3 === 2 ? 2 ** 30 : 2 ** 16)));
}

async function openTrack(bytes) {
  const { Input, BufferSource, EncodedPacketSink, MP4, QTFF, MATROSKA, WEBM } = await import('./mediabunny.js');
  const input = new Input({ source: new BufferSource(bytes), formats: [MP4, QTFF, MATROSKA, WEBM] });
  let track;
  try {
    track = await input.getPrimaryVideoTrack();
  } catch {
    throw new Error('this browser cannot read this clip');
  }
  if (!track) throw new Error('holds no video');
  const config = await track.getDecoderConfig();
  if (typeof VideoDecoder !== 'function' || !config) throw new Error('this browser cannot decode its video');
  const decoding = { ...config, hardwareAcceleration: 'prefer-software' };
  const { supported } = await VideoDecoder.isConfigSupported(decoding).catch(() => ({ supported: false }));
  if (!supported) throw new Error(`this browser cannot decode its video (${config.codec})`);
  return { track, decoding, sink: new EncodedPacketSink(track) };
}

// Hands one decoded frame to the making, starting `ticks` after the clip's
// first and lasting `durationTicks`.
async function addFrame(making, frame, ticks, durationTicks) {
  const { module } = making;
  const planes = kPlaneFormats[frame.format];
  const { width, height } = frame.visibleRect;
  if (!planes) {
    // A form the module takes no planes of: the browser's RGBA.
    const at = module._lanterns_script_frame_room(making.making, width, height, 4);
    if (!at) throw making.problem();
    try {
      await frame.copyTo(module.HEAPU8.subarray(at, at + width * height * 4), { format: 'RGBA' });
    } catch {
      throw new Error(`this browser gives its frames as ${frame.format}, which the page cannot read`);
    }
    module._lanterns_script_add_frame(making.making, ticks, durationTicks);
    return;
  }
  const layout = await frame.copyTo(making.room(frame.allocationSize()));
  const [luma, blue] = layout;
  const red = planes.pairs ? { offset: blue.offset + 1, stride: blue.stride } : layout[2];
  const added = module._lanterns_script_add_planes(
    making.making, width, height, planes.shiftX, planes.shiftY, planes.pairs ? 2 : 1,
    luma.offset, luma.stride, blue.offset, blue.stride, red.offset, red.stride,
    frame.colorSpace?.fullRange ? 1 : 0, ticks, durationTicks);
  if (!added) throw making.problem();
}

// The clip's frames into the making, decoded as fast as the decoder goes:
// whether they ran out before the pass did.
async function readClip(making, bytes) {
  const { track, decoding, sink } = await openTrack(bytes);
  const ticksPerSecond = await track.getTimeResolution();
  const aspect = await track.getPixelAspectRatio();
  const matrix = storedMatrix(await track.getTransformationMatrix());
  making.module._lanterns_script_clip_shape(making.making, ticksPerSecond,
    aspect.num > 0 && aspect.den > 0 ? aspect.num / aspect.den : 1, ...matrix);

  // Each packet's time and length in the container's units, by the
  // timestamp its frame comes out with.
  const timing = new Map();
  const frames = [];
  let failure = null;
  let wake = null;
  const woken = () => { wake?.(); wake = null; };
  const decoder = new VideoDecoder({
    output: (frame) => { frames.push(frame); woken(); },
    error: (error) => { failure = error; woken(); },
  });
  let first = null;
  // Hands over the frames decoded so far; false once the pass wants no more.
  const takeFrames = async () => {
    while (frames.length > 0) {
      const frame = frames.shift();
      try {
        const known = timing.get(frame.timestamp);
        timing.delete(frame.timestamp);
        const ticks = known ? known.ticks : Math.round(frame.timestamp * ticksPerSecond / 1e6);
        first ??= ticks;
        if (!making.wants((ticks - first) * (1 / ticksPerSecond))) return false;
        await addFrame(making, frame, ticks - first, known ? known.durationTicks : 0);
      } finally {
        frame.close();
      }
    }
    return true;
  };
  const failed = () => new Error(`this browser cannot decode its video (${failure.message})`);
  try {
    decoder.configure(decoding);
    decoder.addEventListener('dequeue', woken);
    for await (const packet of sink.packets()) {
      timing.set(packet.microsecondTimestamp, { ticks: Math.round(packet.timestamp * ticksPerSecond),
                                               durationTicks: Math.round(packet.duration * ticksPerSecond) });
      decoder.decode(packet.toEncodedVideoChunk());
      while (decoder.decodeQueueSize + frames.length > kFramesAhead && !failure) {
        // Until a frame comes or the queue moves (a browser without the
        // dequeue event is looked at again shortly).
        if (frames.length === 0) {
          await new Promise((resolve) => { wake = resolve; setTimeout(woken, 5); });
          if (decoder.decodeQueueSize + frames.length <= kFramesAhead) break;
        }
        if (!(await takeFrames())) return false;
      }
      if (failure) throw failed();
      if (!(await takeFrames())) return false;
    }
    await decoder.flush().catch(() => {});
    if (failure) throw failed();
    return await takeFrames();
  } finally {
    for (const frame of frames) frame.close();
    if (decoder.state !== 'closed') decoder.close();
  }
}

let makers = null;

// `gif`: whether the page's sniffer (file-sniffer.js) took the file for a GIF.
async function makeScript(bytes, fit, gif) {
  makers ??= createLanternsMakers();
  const making = new Making(await makers, fit);
  try {
    if (gif) {
      const ranOut = readGif(making, bytes);
      if (ranOut === null) return { still: true, bytes };
      return making.make(!ranOut);
    }
    return making.make(!(await readClip(making, bytes)));
  } finally {
    making.end();
  }
}

onmessage = async ({ data }) => {
  try {
    const made = await makeScript(new Uint8Array(data.bytes), data.fit, data.gif);
    postMessage(made, [made.bytes.buffer]);
  } catch (error) {
    postMessage({ error: error.message });
  }
};
