// Calls into the show's module with bytes and words: copied into its memory
// for the call and freed after it (after the promise it returns, for a call
// that sleeps).
const encoder = new TextEncoder();

function copyIn(lanterns, bytes) {
  const pointer = lanterns._malloc(Math.max(1, bytes.length));
  lanterns.HEAPU8.set(bytes, pointer);
  return pointer;
}

// What `use` returns, once `release` has run: at once, or once the promise
// it returned has settled (a call that sleeps, as a run does).
function thenRelease(use, release) {
  let result;
  try {
    result = use();
  } catch (error) {
    release();
    throw error;
  }
  if (result instanceof Promise) return result.finally(release);
  release();
  return result;
}

// `use(pointer, length)` with `bytes` (a Uint8Array) in the module's memory.
export function withBytes(lanterns, bytes, use) {
  const pointer = copyIn(lanterns, bytes);
  return thenRelease(() => use(pointer, bytes.length), () => lanterns._free(pointer));
}

// `use(pointers...)` with each text as a C string in the module's memory.
export function withStrings(lanterns, texts, use) {
  const pointers = texts.map((text) => {
    const bytes = encoder.encode(text);
    const terminated = new Uint8Array(bytes.length + 1);
    terminated.set(bytes);
    return copyIn(lanterns, terminated);
  });
  return thenRelease(() => use(...pointers), () => { for (const pointer of pointers) lanterns._free(pointer); });
}

// `use(count, array)` with `words` as an array of C strings, as a command
// line crosses: a list, never one string joined with a separator.
export function withWords(lanterns, words, use) {
  return withStrings(lanterns, words, (...pointers) => {
    const array = copyIn(lanterns, new Uint8Array(new Uint32Array(pointers).buffer));
    return thenRelease(() => use(words.length, array), () => lanterns._free(array));
  });
}

export function textAt(lanterns, pointer) {
  return lanterns.UTF8ToString(pointer);
}
