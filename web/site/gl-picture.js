// Draws the picture with the graphics processor, through WebGL 2 or WebGL 1,
// as the window does: a whole-number prescale with nearest sampling, then a
// linear stretch onto the canvas, both in one pass over the canvas. Each
// canvas pixel finds the two prescaled pixels of each axis the stretch
// would blend, and which source pixels those would copy: one source pixel
// (weight 0 beside it) inside a prescaled block, two neighbours across a
// block's edge (the stretch's own weight). The texture's linear sampling
// then blends the source's colours at that place, as the two steps would.
// The source is an RGBA texture: text mode's render as it comes, mode 13h's
// 320x200 indices looked up in the palette into one first (a pass over its
// 64000 pixels, not the canvas's). The shaders are of the language both
// versions take.
//
// Every texture and buffer is made once (again after a lost context); an
// image is one or two texture updates and one or two draws.

// Pictures sent that the graphics processor may still be drawing.
const kPicturesInFlight = 2;

// The palette lookup's quad: the framebuffer's first row the source's.
const kVertexShader = `
attribute vec2 corner;  // 0..1 across and up
varying vec2 place;
void main() {
  place = corner;
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}`;

// Each index looks its colour up in the palette, at the middle of its texel.
const kIndexedShader = `
precision mediump float;
uniform sampler2D source;
uniform sampler2D palette;
varying vec2 place;
void main() {
  float index = texture2D(source, place).r * 255.0;
  gl_FragColor = texture2D(palette, vec2((index + 0.5) / 256.0, 0.5));
}`;

// The prescale and the stretch at once. A canvas pixel's centre lies at
// `grid` in prescaled pixels, on the grid of their centres (with a stretch)
// or of their corners (without one, each canvas pixel one prescaled pixel).
// The stretch blends the prescaled pixels j0 and j0 + 1 around it (clamped
// at the edges) by the fraction between them, and prescaled pixel j copies
// source pixel floor(j / prescale): one source pixel inside a prescaled
// block (the fraction goes to nothing), two neighbours across a block's
// edge (the stretch's own fraction), which the texture's linear sampling
// blends at that place.
const kScaleVertexShader = `
attribute vec2 corner;  // 0..1 across and up
uniform vec2 prescaled;  // the source's size times the prescale
uniform bool stretched;
varying vec2 grid;
void main() {
  // The source's first row at the top of the canvas.
  grid = vec2(corner.x, 1.0 - corner.y) * prescaled - (stretched ? 0.5 : 0.0);
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}`;

const kScaleShader = `
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D source;
uniform bool stretched;
uniform vec2 lastPrescaled;  // the last prescaled pixel's place
uniform vec2 perPrescale;    // 1 / the prescale
uniform vec2 perSource;      // 1 / the source's size
varying vec2 grid;
void main() {
  vec2 j0 = floor(grid);
  vec2 fraction = stretched ? grid - j0 : vec2(0.0);
  vec2 s0 = floor((max(j0, 0.0) + 0.5) * perPrescale);
  vec2 s1 = floor((min(j0 + 1.0, lastPrescaled) + 0.5) * perPrescale);
  gl_FragColor = texture2D(source, (s0 + 0.5 + (s1 - s0) * fraction) * perSource);
}`;

function compile(gl, type, text) {
  const shader = gl.createShader(type);
  gl.shaderSource(shader, text);
  gl.compileShader(shader);
  if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS) && !gl.isContextLost()) {
    throw new Error(`shader: ${gl.getShaderInfoLog(shader)}`);
  }
  return shader;
}

function program(gl, vertex, fragment) {
  const made = gl.createProgram();
  gl.attachShader(made, compile(gl, gl.VERTEX_SHADER, vertex));
  gl.attachShader(made, compile(gl, gl.FRAGMENT_SHADER, fragment));
  gl.bindAttribLocation(made, 0, 'corner');
  gl.linkProgram(made);
  if (!gl.getProgramParameter(made, gl.LINK_STATUS) && !gl.isContextLost()) {
    throw new Error(`shader program: ${gl.getProgramInfoLog(made)}`);
  }
  return made;
}

function texture(gl, filter) {
  const made = gl.createTexture();
  gl.bindTexture(gl.TEXTURE_2D, made);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, filter);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, filter);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
  return made;
}

export class GlPicture {
  // A renderer on `canvas` with WebGL `version` (2 or 1), or null where the
  // browser has none.
  static create(canvas, version) {
    const options = { alpha: false, antialias: false, depth: false, stencil: false,
                      premultipliedAlpha: false, preserveDrawingBuffer: false };
    const gl = canvas.getContext(version === 2 ? 'webgl2' : 'webgl', options);
    return gl ? new GlPicture(canvas, gl, version) : null;
  }

  constructor(canvas, gl, version) {
    this.gl = gl;
    this.kind = `webgl${version === 2 ? '2' : ''}`;
    this.lost = false;
    this.onRestored = null;  // the owner draws again
    canvas.addEventListener('webglcontextlost', (event) => { event.preventDefault(); this.lost = true; });
    canvas.addEventListener('webglcontextrestored', () => {
      this.lost = false;
      this.setUp();
      if (this.onRestored) this.onRestored();
    });
    this.setUp();
  }

  // Programs, textures, the framebuffer and the one quad.
  setUp() {
    const gl = this.gl;
    this.indexed = program(gl, kVertexShader, kIndexedShader);
    this.scale = program(gl, kScaleVertexShader, kScaleShader);
    gl.useProgram(this.indexed);
    gl.uniform1i(gl.getUniformLocation(this.indexed, 'source'), 0);
    gl.uniform1i(gl.getUniformLocation(this.indexed, 'palette'), 1);
    gl.useProgram(this.scale);
    gl.uniform1i(gl.getUniformLocation(this.scale, 'source'), 0);
    this.scaleUniforms = Object.fromEntries(['prescaled', 'stretched', 'lastPrescaled', 'perPrescale', 'perSource'].map(
      (name) => [name, gl.getUniformLocation(this.scale, name)]));
    const quad = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, quad);
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([0, 0, 1, 0, 0, 1, 1, 1]), gl.STATIC_DRAW);
    gl.enableVertexAttribArray(0);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
    gl.disable(gl.BLEND);
    gl.disable(gl.DEPTH_TEST);
    this.indices = texture(gl, gl.NEAREST);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.LUMINANCE, 320, 200, 0, gl.LUMINANCE, gl.UNSIGNED_BYTE, null);
    this.palette = texture(gl, gl.NEAREST);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 256, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
    // Mode 13h's colours, looked up once an image, sampled linearly.
    this.colours = texture(gl, gl.LINEAR);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 320, 200, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
    this.framebuffer = gl.createFramebuffer();
    gl.bindFramebuffer(gl.FRAMEBUFFER, this.framebuffer);
    gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, this.colours, 0);
    gl.bindFramebuffer(gl.FRAMEBUFFER, null);
    this.coloursStale = false;  // new indices or palette not yet looked up
    this.rgba = texture(gl, gl.LINEAR);
    this.rgbaSize = [0, 0];
    this.source = null;  // the texture the canvas is drawn from
    this.fences = [];  // one for each picture the graphics processor may still be at
  }

  // Mode 13h: `indices` (64000 bytes) and `palette` (1024 bytes of R, G, B, A).
  uploadIndexed(indices, palette) {
    if (this.lost) return;
    const gl = this.gl;
    gl.activeTexture(gl.TEXTURE1);
    gl.bindTexture(gl.TEXTURE_2D, this.palette);
    gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 256, 1, gl.RGBA, gl.UNSIGNED_BYTE, palette);
    gl.activeTexture(gl.TEXTURE0);
    gl.bindTexture(gl.TEXTURE_2D, this.indices);
    gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 320, 200, gl.LUMINANCE, gl.UNSIGNED_BYTE, indices);
    this.source = this.colours;
    this.coloursStale = true;
  }

  // Text mode's render: `pixels` of R, G, B, A, `width` x `height`.
  uploadRgba(pixels, width, height) {
    if (this.lost) return;
    const gl = this.gl;
    gl.activeTexture(gl.TEXTURE0);
    gl.bindTexture(gl.TEXTURE_2D, this.rgba);
    if (this.rgbaSize[0] !== width || this.rgbaSize[1] !== height) {
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, width, height, 0, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
      this.rgbaSize = [width, height];
    } else {
      gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
    }
    this.source = this.rgba;
  }

  // Draws the uploaded image where `layout` says ({ x, y, width, height,
  // prescaleX, prescaleY, smooth } in canvas pixels from the top left), black
  // around it.
  render(layout, sourceWidth, sourceHeight) {
    if (this.lost || !this.source) return;
    const gl = this.gl;
    gl.activeTexture(gl.TEXTURE0);
    if (this.source === this.colours && this.coloursStale) {
      // The palette lookup, into the colours' texture (its first row the
      // source's first).
      gl.bindTexture(gl.TEXTURE_2D, this.indices);
      gl.bindFramebuffer(gl.FRAMEBUFFER, this.framebuffer);
      gl.viewport(0, 0, 320, 200);
      gl.useProgram(this.indexed);
      gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
      this.coloursStale = false;
    }
    gl.bindFramebuffer(gl.FRAMEBUFFER, null);
    gl.bindTexture(gl.TEXTURE_2D, this.source);
    // The canvas, whose first row is at the bottom.
    this.clear();
    gl.viewport(layout.x, gl.drawingBufferHeight - layout.y - layout.height, layout.width, layout.height);
    gl.useProgram(this.scale);
    const uniforms = this.scaleUniforms;
    const width = sourceWidth * layout.prescaleX, height = sourceHeight * layout.prescaleY;
    gl.uniform2f(uniforms.prescaled, width, height);
    gl.uniform2f(uniforms.lastPrescaled, width - 1, height - 1);
    gl.uniform1i(uniforms.stretched, layout.smooth ? 1 : 0);
    gl.uniform2f(uniforms.perPrescale, 1 / layout.prescaleX, 1 / layout.prescaleY);
    gl.uniform2f(uniforms.perSource, 1 / sourceWidth, 1 / sourceHeight);
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    if (this.kind === 'webgl2') {
      this.fences.push(gl.fenceSync(gl.SYNC_GPU_COMMANDS_COMPLETE, 0));
      gl.flush();
    }
  }

  // Black where the picture is not: the whole canvas cleared, as the
  // browser clears it for each new frame anyway (an unpreserved drawing
  // buffer), which a clear of it all then stands in for.
  clear() {
    const gl = this.gl;
    gl.clearColor(0, 0, 0, 1);
    gl.clear(gl.COLOR_BUFFER_BIT);
  }

  // Whether the graphics processor is still at the picture before the last:
  // then the next waits, so that the page never queues pictures faster than
  // they are drawn, yet one can be drawn while the next is sent (WebGL 2
  // asks fences; WebGL 1 cannot tell).
  busy() {
    if (this.lost) return false;
    const gl = this.gl;
    while (this.fences.length > 0 && gl.getSyncParameter(this.fences[0], gl.SYNC_STATUS) === gl.SIGNALED) {
      gl.deleteSync(this.fences.shift());
    }
    return this.fences.length >= kPicturesInFlight;
  }

  // The canvas as drawn, rows from the top: call right after render().
  read() {
    const gl = this.gl;
    const width = gl.drawingBufferWidth, height = gl.drawingBufferHeight;
    const bottomUp = new Uint8Array(width * height * 4);
    gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, bottomUp);
    const pixels = new Uint8Array(bottomUp.length);
    const stride = width * 4;
    for (let y = 0; y < height; ++y) {
      pixels.set(bottomUp.subarray((height - 1 - y) * stride, (height - y) * stride), y * stride);
    }
    return pixels;
  }

  // For the tests: loses the context and, after `ms`, restores it.
  loseContextFor(ms) {
    const extension = this.gl.getExtension('WEBGL_lose_context');
    extension.loseContext();
    setTimeout(() => extension.restoreContext(), ms);
  }
}
