// Calls into the show's module with bytes and strings: copied into its
// memory for the call and freed after it (the runner's words go over by
// module-words.js).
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

export function textAt(lanterns, pointer) {
  return lanterns.UTF8ToString(pointer);
}
