// The runner's words handed to the module as they are: each its own string
// in the module's memory, and an array of them, so that no word becomes two
// whatever it holds. Calls the module's function `name` (asynchronously: a
// run sleeps) with the count and the array, then `args` of `types`.
export function callWithWords(module, name, words, types, args) {
  const strings = words.map((word) => {
    const size = module.lengthBytesUTF8(word) + 1;
    const pointer = module._malloc(size);
    module.stringToUTF8(word, pointer, size);
    return pointer;
  });
  const array = module._malloc(4 * Math.max(strings.length, 1));
  strings.forEach((pointer, i) => module.setValue(array + 4 * i, pointer, '*'));
  return module.ccall(name, 'number', ['number', 'number', ...types], [strings.length, array, ...args],
                      { async: true })
    .finally(() => {
      for (const pointer of strings) module._free(pointer);
      module._free(array);
    });
}
