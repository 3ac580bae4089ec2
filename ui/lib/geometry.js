// Rectangle comparisons and positions of the bar page.

export const DETACH_TOLERANCE = 6;

// True when the window stands more than the tolerance away from where it was put, in any
// of x, y, w, h: the user moved or resized it by hand.
export function movedBeyond(rect, lastRect, tol = DETACH_TOLERANCE) {
  return ['x', 'y', 'w', 'h'].some((k) => Math.abs(rect[k] - lastRect[k]) > tol);
}

// Where a new bar opens: the creating bar's outer position in logical points, offset so that
// both stay visible.
export function newBarPosition(physical, scale) {
  const s = scale > 0 ? scale : 1;
  return { x: Math.round(physical.x / s) + 36, y: Math.round(physical.y / s) + 44 };
}
