// Calls into the show's module with bytes and words: copied into its memory
// for the call and freed after it. These are the module's exports called
// straight, not through ccall: the page makes them while a run sleeps, and
// none of them sleeps itself.
const encoder = new TextEncoder();

function copyIn(lanterns, bytes) {
  const pointer = lanterns._malloc(Math.max(1, bytes.length));
  lanterns.HEAPU8.set(bytes, pointer);
  return pointer;
}

// `use(pointer, length)` with `bytes` (a Uint8Array) in the module's memory.
export function withBytes(lanterns, bytes, use) {
  const pointer = copyIn(lanterns, bytes);
  try { return use(pointer, bytes.length); } finally { lanterns._free(pointer); }
}

// `use(pointers...)` with each text as a C string in the module's memory.
export function withStrings(lanterns, texts, use) {
  const pointers = texts.map((text) => {
    const bytes = encoder.encode(text);
    const terminated = new Uint8Array(bytes.length + 1);
    terminated.set(bytes);
    return copyIn(lanterns, terminated);
  });
  try { return use(...pointers); } finally { for (const pointer of pointers) lanterns._free(pointer); }
}

// `use(array, count)` with `words` as an array of C strings, as a command
// line crosses: a list, never one string joined with a separator.
export function withWords(lanterns, words, use) {
  return withStrings(lanterns, words, (...pointers) => {
    const array = copyIn(lanterns, new Uint8Array(new Uint32Array(pointers).buffer));
    try { return use(array, words.length); } finally { lanterns._free(array); }
  });
}

export function textAt(lanterns, pointer) {
  return lanterns.UTF8ToString(pointer);
}
