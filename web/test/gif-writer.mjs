// Small GIFs the tests write by hand, to show the frame rule: images at
// offsets, control extensions or none, disposals, transparency. The LZW
// codes are plain: every index a code of its own, with a clear code before
// the dictionary would widen them.
function word(value) { return [value & 0xFF, (value >> 8) & 0xFF]; }

function lzw(indices, minimumSize) {
  const clear = 1 << minimumSize;
  const width = minimumSize + 1;
  const bytes = [];
  let bits = 0, count = 0;
  const put = (code) => {
    bits |= code << count;
    count += width;
    while (count >= 8) { bytes.push(bits & 0xFF); bits >>= 8; count -= 8; }
  };
  indices.forEach((index, at) => {
    if (at % (clear - 2) === 0) put(clear);
    put(index);
  });
  put(clear + 1);
  if (count > 0) bytes.push(bits & 0xFF);
  return bytes;
}

// `table`: [r, g, b] entries (4 of them); each image { left, top, width,
// height, indices, delay (hundredths; undefined: no control extension),
// disposal, transparent }.
export function gifBytes(width, height, table, images) {
  const out = [...Buffer.from('GIF89a'), ...word(width), ...word(height), 0x81, 0, 0, ...table.flat()];
  for (const image of images) {
    if (image.delay !== undefined) {
      const transparent = image.transparent ?? -1;
      out.push(0x21, 0xF9, 4, ((image.disposal ?? 0) << 2) | (transparent >= 0 ? 1 : 0),
               ...word(image.delay), Math.max(0, transparent), 0);
    }
    out.push(0x2C, ...word(image.left ?? 0), ...word(image.top ?? 0), ...word(image.width), ...word(image.height), 0);
    const data = lzw(image.indices, 2);
    out.push(2);
    for (let at = 0; at < data.length; at += 255) {
      const block = data.slice(at, at + 255);
      out.push(block.length, ...block);
    }
    out.push(0);
  }
  out.push(0x3B);
  return Buffer.from(out);
}

// A square of `size` at (x, y) in index `colour`, the rest `rest`.
export function square(width, height, x, y, size, colour, rest = 0) {
  return Array.from({ length: width * height }, (_, at) => {
    const column = at % width, row = Math.floor(at / width);
    return column >= x && column < x + size && row >= y && row < y + size ? colour : rest;
  });
}
