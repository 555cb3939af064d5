// Where the picture goes on the canvas: the module's layout (the window's,
// lanterns_layout), asked again only when a size changes, and whether the
// picture's last step is smooth (a stretch that is no whole multiple). Pure,
// so that node tests it without a browser.

// `layout(canvasWidth, canvasHeight, sourceWidth, sourceHeight)`: the
// module's { x, y, width, height, prescaleX, prescaleY }.
export function keptLayout(layout) {
  let sizes = [], kept = null;
  return (canvasWidth, canvasHeight, sourceWidth, sourceHeight) => {
    const now = [canvasWidth, canvasHeight, sourceWidth, sourceHeight];
    if (kept && now.every((value, i) => value === sizes[i])) return kept;
    const { x, y, width, height, prescaleX, prescaleY } = layout(...now);
    sizes = now;
    kept = { x, y, width, height, prescaleX, prescaleY,
             smooth: sourceWidth * prescaleX !== width || sourceHeight * prescaleY !== height };
    return kept;
  };
}
