// The show's module (lanterns.js / lanterns.wasm) as the page uses it. Every
// export the page calls is called here, and every copy of bytes and strings
// into the module's memory, or out of it, is made here: the rest of the page
// hands over and gets back plain values, arrays and Uint8Arrays.
//
// A run sleeps (Asyncify turns its waits into returns to the browser), and
// while it sleeps the page calls in: keys, animation frames, stop requests.
// Those calls, and every other call that does not sleep, go to the exports
// directly; only a run goes through ccall, which would take a call made
// during another's sleep for one that went to sleep itself.
const encoder = new TextEncoder();
// The most bytes of UTF-8 a key's name takes, with its terminator.
const kKeyNameBytes = 64;

export class ShowModule {
  constructor(module) {
    this.module = module;
    this.keyName = 0;  // a buffer for the name of a key, kept for every key
    this.layoutNumbers = 0;  // room for lanterns_layout's six numbers
    this.known = null;  // the facts, once read
  }

  // ---- The browser side of a run -----------------------------------------

  // The object that answers the run's calls into the page (page_host.h).
  setHost(host) { this.module.lanternsPage = host; }

  // The module's memory: the images the run hands over are offsets into it.
  get heap() { return this.module.HEAPU8; }

  // ---- Copies in and out ---------------------------------------------------

  copyIn(bytes) {
    const pointer = this.module._malloc(Math.max(1, bytes.length));
    this.module.HEAPU8.set(bytes, pointer);
    return pointer;
  }

  copyOut(pointer, length) { return this.module.HEAPU8.slice(pointer, pointer + length); }

  text(pointer) { return this.module.UTF8ToString(pointer); }

  // `use(pointer, length)` with `bytes` in the module's memory, freed after.
  withBytes(bytes, use) {
    const pointer = this.copyIn(bytes);
    try { return use(pointer, bytes.length); } finally { this.module._free(pointer); }
  }

  // `use(pointer)` with `text` as a C string in the module's memory.
  withString(text, use) {
    return this.withBytes(terminated(text), use);
  }

  // `use(count, array)` with `words` each its own C string and an array of
  // them, so that no word becomes two whatever it holds; freed once `use`
  // has returned, or once the promise it returned has settled.
  withWords(words, use) {
    const strings = words.map((word) => this.copyIn(terminated(word)));
    const array = this.module._malloc(4 * Math.max(strings.length, 1));
    strings.forEach((pointer, i) => this.module.setValue(array + 4 * i, pointer, '*'));
    const free = () => {
      for (const pointer of strings) this.module._free(pointer);
      this.module._free(array);
    };
    let result;
    try {
      result = use(strings.length, array);
    } catch (error) {
      free();
      throw error;
    }
    if (result instanceof Promise) return result.finally(free);
    free();
    return result;
  }

  // ---- The file system -----------------------------------------------------

  writeFile(path, bytes) {
    const FS = this.module.FS;
    const folder = path.slice(0, path.lastIndexOf('/'));
    if (folder && !FS.analyzePath(folder).exists) FS.mkdir(folder);
    FS.writeFile(path, bytes);
  }

  // `folder` made if need be, and emptied.
  emptyFolder(folder) {
    const FS = this.module.FS;
    if (!FS.analyzePath(folder).exists) FS.mkdir(folder);
    for (const name of FS.readdir(folder)) if (name !== '.' && name !== '..') FS.unlink(`${folder}/${name}`);
  }

  // ---- Facts ---------------------------------------------------------------

  // What the page needs to know of the show, from the module (page_facts.cpp):
  // { refreshHz, sampleRate, pictureFile, pictureBytes, scriptFile,
  // scriptBytes, moduleHeaderBytes, limits: { moduleBytes, imageBytes,
  // clipBytes }, screen and video: { width, height }, exitCodes: { success,
  // failure, usage, interrupted }, folders: { data, sample, music, tune },
  // tuneFile, programs }.
  facts() {
    this.known ??= JSON.parse(this.text(this.module._lanterns_facts()));
    return this.known;
  }

  // ---- Checks before a run -------------------------------------------------

  // Whether a file of `size` bytes whose first bytes are `head` may be a module.
  mayBeModule(head, size) {
    return this.withBytes(head, (pointer, length) => this.module._lanterns_may_be_module(pointer, length, size)) === 1;
  }

  // '' when the player plays the module in `bytes`, else its line naming `name`.
  moduleProblem(bytes, name) {
    return this.withBytes(bytes, (pointer, length) => this.withString(name,
      (text) => this.text(this.module._lanterns_module_problem(pointer, length, text))));
  }

  // '' when the runner takes `words`, else the runner's line for what is wrong.
  wordsProblem(words) {
    return this.withWords(words, (count, array) => this.text(this.module._lanterns_words_problem(count, array)));
  }

  // ---- Runs ----------------------------------------------------------------

  // Plays the run of `words`; resolves once it has ended to its outcome:
  // { exitCode, failures, digests } (page_outcome.h), each failure
  // { kind, program, detail, cause }, a check run's digest lines. With
  // `sound`, the machine runs `leadRefreshes` ahead of the show clock.
  async play(words, { check, sound, leadRefreshes }) {
    const answer = await this.withWords(words, (count, array) => this.module.ccall(
      'lanterns_play', 'number', ['number', 'number', 'number', 'number', 'number'],
      [count, array, check ? 1 : 0, sound ? 1 : 0, leadRefreshes], { async: true }));
    return this.outcome(answer);
  }

  outcome(pointer) {
    const { exitCode, failures, digests } = JSON.parse(this.text(pointer));
    return { exitCode, failures, digests: digests.split('\n').filter((line) => line !== '') };
  }

  // A key of the live run by the browser's name of it (KeyboardEvent.code).
  key(name, { shift, ctrl, capsLock }) {
    const bytes = terminated(name);
    if (bytes.length > kKeyNameBytes) return;  // no key the show knows has so long a name
    if (!this.keyName) this.keyName = this.module._malloc(kKeyNameBytes);
    this.module.HEAPU8.set(bytes, this.keyName);
    this.module._lanterns_key(this.keyName, shift ? 1 : 0, ctrl ? 1 : 0, capsLock ? 1 : 0);
  }

  animationFrame() { this.module._lanterns_animation_frame(); }

  // Asks the live run, if one plays, to end with `exitCode`.
  stop(exitCode) { this.module._lanterns_stop(exitCode); }

  // The run of `words` made into a video through `host` (video-file.js's
  // side of video_sink.h), at `fps` as --fps takes it ('' for the show's
  // own rate); resolves to the run's outcome, as play() does.
  async saveVideo(words, fps, host) {
    this.module.lanternsVideoHost = host;
    try {
      return this.outcome(await this.withWords(words, (count, array) => this.module.ccall(
        'lanterns_save_video', 'number', ['number', 'number', 'string'], [count, array, fps], { async: true })));
    } finally {
      delete this.module.lanternsVideoHost;
    }
  }

  // ---- The picture on the canvas -------------------------------------------

  // Where a picture of the source's size goes on a canvas, as in the window.
  layout(canvasWidth, canvasHeight, sourceWidth, sourceHeight) {
    if (!this.layoutNumbers) this.layoutNumbers = this.module._malloc(6 * 4);
    this.module._lanterns_layout(canvasWidth, canvasHeight, sourceWidth, sourceHeight, this.layoutNumbers);
    const [x, y, width, height, prescaleX, prescaleY] =
      this.module.HEAP32.subarray(this.layoutNumbers >> 2, (this.layoutNumbers >> 2) + 6);
    return { x, y, width, height, prescaleX, prescaleY };
  }

  // ---- Made files ----------------------------------------------------------

  // `use(making)` with a picture making of the module's (page_picture.cpp),
  // ended after.
  withPictureMaking(use) {
    const making = this.module._lanterns_picture_making();
    try { return use(making); } finally { this.module._lanterns_picture_making_end(making); }
  }

  // The picture file of an image of `width` x `height` pixels, which
  // `fill(put)` hands over in bands: `put(firstPixel, rgba)`. Throws an
  // Error naming `shownName` for an image that cannot be one.
  pictureFile(width, height, fill, shownName, pictureBytes) {
    return this.withPictureMaking((making) => {
      const room = this.module._lanterns_picture_room(making, width, height);
      if (!room) throw new Error(`${shownName}: ${this.text(this.module._lanterns_picture_problem(making))}`);
      fill((firstPixel, rgba) => this.module.HEAPU8.set(rgba, room + firstPixel * 4));
      return this.copyOut(this.module._lanterns_picture_of_room(making), pictureBytes);
    });
  }

  // The picture file of the PNG or JPEG file `bytes`, decoded by the
  // module as natively. Throws an Error in the native tool's words (naming
  // `shownName`) for a file it refuses.
  pictureOfFile(bytes, shownName, pictureBytes) {
    return this.withPictureMaking((making) => {
      const made = this.withBytes(bytes, (pointer, length) => this.withString(shownName,
        (name) => this.module._lanterns_picture_of_file(making, pointer, length, name)));
      if (!made) throw new Error(this.text(this.module._lanterns_picture_problem(making)));
      return this.copyOut(made, pictureBytes);
    });
  }
}

function terminated(text) {
  const bytes = encoder.encode(text);
  const withNul = new Uint8Array(bytes.length + 1);
  withNul.set(bytes);
  return withNul;
}
