// Draws the picture with the graphics processor, through WebGL 2 or WebGL 1,
// as the window does: the image goes up as a texture (mode 13h as its 320x200
// indices beside a 256x1 palette, text mode as its render), is prescaled by
// whole numbers with nearest sampling into a framebuffer, and that is
// stretched onto the canvas with linear sampling. The shaders are of the
// language both versions take.
//
// Every texture and buffer is made once (again after a lost context); an
// image is two texture updates and two draws.

const kVertexShader = `
attribute vec2 corner;  // 0..1 across and up
uniform bool flip;      // the source's first row at the top of the output
varying vec2 place;
void main() {
  place = vec2(corner.x, flip ? 1.0 - corner.y : corner.y);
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

const kCopyShader = `
precision mediump float;
uniform sampler2D source;
varying vec2 place;
void main() { gl_FragColor = texture2D(source, place); }`;

function compile(gl, type, text) {
  const shader = gl.createShader(type);
  gl.shaderSource(shader, text);
  gl.compileShader(shader);
  if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS) && !gl.isContextLost()) {
    throw new Error(`shader: ${gl.getShaderInfoLog(shader)}`);
  }
  return shader;
}

function program(gl, fragment) {
  const made = gl.createProgram();
  gl.attachShader(made, compile(gl, gl.VERTEX_SHADER, kVertexShader));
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
    this.indexed = program(gl, kIndexedShader);
    this.copy = program(gl, kCopyShader);
    for (const made of [this.indexed, this.copy]) {
      gl.useProgram(made);
      gl.uniform1i(gl.getUniformLocation(made, 'source'), 0);
    }
    gl.useProgram(this.indexed);
    gl.uniform1i(gl.getUniformLocation(this.indexed, 'palette'), 1);
    this.flipOf = new Map([[this.indexed, gl.getUniformLocation(this.indexed, 'flip')],
                           [this.copy, gl.getUniformLocation(this.copy, 'flip')]]);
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
    this.rgba = texture(gl, gl.NEAREST);
    this.rgbaSize = [0, 0];
    this.prescaled = texture(gl, gl.LINEAR);
    this.prescaledSize = [0, 0];
    this.framebuffer = gl.createFramebuffer();
    this.fence = null;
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
    this.source = this.indexed;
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
    this.source = this.copy;
  }

  // Draws the uploaded image where `layout` says ({ x, y, width, height,
  // prescaleX, prescaleY, smooth } in canvas pixels from the top left), black
  // around it.
  render(layout, sourceWidth, sourceHeight) {
    if (this.lost || !this.source) return;
    const gl = this.gl;
    const width = sourceWidth * layout.prescaleX, height = sourceHeight * layout.prescaleY;
    // The prescale: each framebuffer pixel takes its source pixel's colour.
    gl.activeTexture(gl.TEXTURE0);
    if (this.source === this.indexed) {
      gl.bindTexture(gl.TEXTURE_2D, this.indices);
    } else {
      gl.bindTexture(gl.TEXTURE_2D, this.rgba);
    }
    gl.activeTexture(gl.TEXTURE2);
    gl.bindTexture(gl.TEXTURE_2D, this.prescaled);
    if (this.prescaledSize[0] !== width || this.prescaledSize[1] !== height) {
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, width, height, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
      this.prescaledSize = [width, height];
    }
    const filter = layout.smooth ? gl.LINEAR : gl.NEAREST;
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, filter);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, filter);
    gl.bindTexture(gl.TEXTURE_2D, null);
    gl.bindFramebuffer(gl.FRAMEBUFFER, this.framebuffer);
    gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, this.prescaled, 0);
    gl.viewport(0, 0, width, height);
    gl.useProgram(this.source);
    gl.uniform1i(this.flipOf.get(this.source), 0);
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    // The stretch onto the canvas, whose first row is at the bottom.
    gl.bindFramebuffer(gl.FRAMEBUFFER, null);
    this.clearAround(layout);
    gl.viewport(layout.x, gl.drawingBufferHeight - layout.y - layout.height, layout.width, layout.height);
    gl.activeTexture(gl.TEXTURE0);
    gl.bindTexture(gl.TEXTURE_2D, this.prescaled);
    gl.useProgram(this.copy);
    gl.uniform1i(this.flipOf.get(this.copy), 1);
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    if (this.kind === 'webgl2') {
      if (this.fence) gl.deleteSync(this.fence);
      this.fence = gl.fenceSync(gl.SYNC_GPU_COMMANDS_COMPLETE, 0);
      gl.flush();
    }
  }

  // Black where the picture is not: the bars on either side (the picture
  // itself is drawn over whatever is there).
  clearAround(layout) {
    const gl = this.gl;
    const width = gl.drawingBufferWidth, height = gl.drawingBufferHeight;
    const bottom = height - layout.y - layout.height;
    gl.clearColor(0, 0, 0, 1);
    gl.enable(gl.SCISSOR_TEST);
    for (const [x, y, w, h] of [[0, 0, width, bottom], [0, bottom + layout.height, width, layout.y],
                                [0, bottom, layout.x, layout.height],
                                [layout.x + layout.width, bottom, width - layout.x - layout.width, layout.height]]) {
      if (w <= 0 || h <= 0) continue;
      gl.scissor(x, y, w, h);
      gl.clear(gl.COLOR_BUFFER_BIT);
    }
    gl.disable(gl.SCISSOR_TEST);
  }

  // Whether the graphics processor is still at the last picture: then the
  // next waits, so that the page never queues pictures faster than they are
  // drawn (WebGL 2 asks a fence; WebGL 1 cannot tell).
  busy() {
    if (this.lost) return false;
    if (!this.fence) return false;
    const gl = this.gl;
    if (gl.getSyncParameter(this.fence, gl.SYNC_STATUS) !== gl.SIGNALED) return true;
    gl.deleteSync(this.fence);
    this.fence = null;
    return false;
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
