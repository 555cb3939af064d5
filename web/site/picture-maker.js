// A person's image turned into the picture file, with the same C++ as
// `lanterns picture`. A PNG or JPEG file the show's module decodes itself,
// with the native tool's decoders: a browser's decoder takes a damaged file
// for a partial or a black picture without saying so, and a file is refused
// or taken here as natively, byte for byte. Other formats the browser
// decodes (any it knows, turned as it shows them by their EXIF orientation,
// their colours as stored) and the module makes the picture of the pixels.
import { isPngOrJpeg } from './file-sniffer.js';

// Rows are read in bands of at most this many pixels: some browsers (the
// phones') refuse canvases much larger, and a photograph is.
const kBandPixels = 1 << 22;

function bandCanvas(width, height) {
  if (typeof OffscreenCanvas === 'function') return new OffscreenCanvas(width, height);
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  return canvas;
}

// The decoded image, or an Error in words naming the image.
async function decode(blob, shownName) {
  try {
    return await createImageBitmap(blob, { colorSpaceConversion: 'none' });
  } catch (error) {
    throw new Error(`${shownName}: this browser cannot decode this image`);
  }
}

// Hands the image's pixels over band by band (`put(firstPixel, rgba)`).
// Each band is drawn on an opaque black canvas at its own size, so that what
// is read back is the image laid over black, pixel for pixel.
function copyPixels(bitmap, put) {
  const { width, height } = bitmap;
  const bandRows = Math.max(1, Math.min(height, Math.floor(kBandPixels / width)));
  const canvas = bandCanvas(width, bandRows);
  const context = canvas.getContext('2d', { alpha: false, willReadFrequently: true });
  context.imageSmoothingEnabled = false;
  for (let top = 0; top < height; top += bandRows) {
    const rows = Math.min(bandRows, height - top);
    context.fillStyle = '#000';
    context.fillRect(0, 0, width, bandRows);
    context.drawImage(bitmap, 0, top, width, rows, 0, 0, width, rows);
    put(top * width, context.getImageData(0, 0, width, rows).data);
  }
}

// The bytes of the picture file made from the image file `bytes`; throws an
// Error in words naming `shownName` for an image that cannot be made one.
export async function makePictureFile(show, bytes, shownName, pictureBytes) {
  if (isPngOrJpeg(bytes)) return show.pictureOfFile(bytes, shownName, pictureBytes);
  const bitmap = await decode(new Blob([bytes]), shownName);
  try {
    return show.pictureFile(bitmap.width, bitmap.height, (put) => copyPixels(bitmap, put), shownName, pictureBytes);
  } finally {
    bitmap.close();
  }
}
