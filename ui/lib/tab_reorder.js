// Dragging a tab along the strip moves it; the tabs it passes slide aside to make room. A press
// that never travels past the threshold stays a click.

export const REORDER_THRESHOLD_PX = 5;
const SETTLE_MS = 140;

// The place a tab dragged from `from` lands: past every neighbour whose middle its own middle
// has crossed. `boxes` are the tabs' resting boxes, left to right.
export function dropIndex(boxes, from, middle) {
  let to = from;
  for (let i = from - 1; i >= 0 && middle < boxes[i].left + boxes[i].width / 2; i--) to = i;
  for (let i = from + 1; i < boxes.length && middle > boxes[i].left + boxes[i].width / 2; i++) to = i;
  return to;
}

// How far the tab at `i` slides while the dragged tab would land at `to`.
export function shiftFor(i, from, to, step) {
  if (from < to && i > from && i <= to) return -step;
  if (to < from && i >= to && i < from) return step;
  return 0;
}

export function moveItem(order, from, to) {
  const next = order.slice();
  const [item] = next.splice(from, 1);
  next.splice(to, 0, item);
  return next;
}

// Wires the drag on one tab element. `onDrop(tabs, from, to)` runs once for a drag that moved it,
// with the strip's tab elements as they stood when it began;
// `dragged()` tells the click handler that the release ended a drag, not a click.
export function installTabReorder(el, { onStart, onDrop }) {
  let drag = null;
  let suppressClick = false;

  const siblings = () => [...(el.parentElement?.querySelectorAll(':scope > .tab') ?? [])];

  const reset = (tabs) => {
    for (const t of tabs) {
      t.style.transform = '';
      t.style.transition = '';
    }
    el.classList.remove('reordering');
  };

  // The press's moves and release are heard on the whole document: on a busy machine the first
  // move the page sees may already be over a neighbour, before this tab took the pointer.
  const doc = el.ownerDocument;
  const listen = (on) => {
    const method = on ? 'addEventListener' : 'removeEventListener';
    doc[method]('pointermove', move);
    doc[method]('pointerup', release);
    doc[method]('pointercancel', cancel);
  };

  el.addEventListener('pointerdown', (e) => {
    // A drag that ended without a click leaves nothing to swallow.
    suppressClick = false;
    if (e.button !== 0 || e.target.closest?.('.tclose')) return;
    if (!drag) listen(true);
    drag = { pointerId: e.pointerId, startX: e.clientX, moving: false };
  });

  function move(e) {
    if (!drag || e.pointerId !== drag.pointerId) return;
    const dx = e.clientX - drag.startX;
    if (!drag.moving) {
      if (Math.abs(dx) < REORDER_THRESHOLD_PX) return;
      const tabs = siblings();
      const from = tabs.indexOf(el);
      if (from < 0) return;
      const gap = tabs.length > 1 ? Math.max(0, boxOf(tabs[1]).left - boxOf(tabs[0]).right) : 0;
      drag = { ...drag, moving: true, tabs, from, to: from, boxes: tabs.map(boxOf), gap };
      try {
        el.setPointerCapture(e.pointerId);
      } catch {
        /* the document hears the moves all the same */
      }
      el.classList.add('reordering');
      for (const t of tabs) if (t !== el) t.style.transition = `transform ${SETTLE_MS}ms ease`;
      onStart?.();
    }
    const own = drag.boxes[drag.from];
    drag.to = dropIndex(drag.boxes, drag.from, own.left + own.width / 2 + dx);
    el.style.transform = `translateX(${dx}px)`;
    const step = own.width + drag.gap;
    drag.tabs.forEach((t, i) => {
      if (t === el) return;
      const shift = shiftFor(i, drag.from, drag.to, step);
      t.style.transform = shift ? `translateX(${shift}px)` : '';
    });
  }

  function finish(e, commit) {
    if (!drag || e.pointerId !== drag.pointerId) return;
    const done = drag;
    drag = null;
    listen(false);
    if (!done.moving) return;
    suppressClick = commit;
    reset(done.tabs);
    if (commit) onDrop(done.tabs, done.from, done.to);
  }
  function release(e) {
    finish(e, true);
  }
  function cancel(e) {
    finish(e, false);
  }

  return {
    dragged() {
      const was = suppressClick;
      suppressClick = false;
      return was;
    },
  };
}

function boxOf(el) {
  const r = el.getBoundingClientRect();
  return { left: r.left, right: r.right, width: r.width };
}
