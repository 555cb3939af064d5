// The picture's layout as the page keeps it: the module asked once a size.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { keptLayout } from '../../site/picture-layout.js';

// The window's sharp layout in small: the largest whole prescale that fits,
// then a 4:3 fit (enough of it for these sizes).
function windowLayout(canvasWidth, canvasHeight, sourceWidth, sourceHeight) {
  const width = Math.min(canvasWidth, Math.floor(canvasHeight * 4 / 3));
  const height = Math.floor(width * 3 / 4);
  return { x: (canvasWidth - width) >> 1, y: (canvasHeight - height) >> 1, width, height,
           prescaleX: Math.max(1, Math.floor(width / sourceWidth)), prescaleY: Math.max(1, Math.floor(height / sourceHeight)) };
}

test('asked again only when a size changes', () => {
  let asked = 0;
  const layoutOf = keptLayout((...sizes) => { asked += 1; return windowLayout(...sizes); });
  const first = layoutOf(1280, 960, 320, 200);
  assert.equal(layoutOf(1280, 960, 320, 200), first);
  assert.equal(asked, 1);
  layoutOf(1280, 960, 640, 400);   // text mode's render: another source size
  layoutOf(1280, 960, 320, 200);
  assert.equal(asked, 3);
});
