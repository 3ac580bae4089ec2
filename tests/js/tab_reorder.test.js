import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { dropIndex, moveItem, shiftFor } from '../../ui/lib/tab_reorder.js';
import { barPage, settle, win } from './support/page.js';

// Three 90-wide tabs with 10 between them: middles at 45, 145, 245.
const BOXES = [0, 100, 200].map((left) => ({ left, width: 90 }));

describe('where a dragged tab lands', () => {
  test('past every neighbour whose middle it crossed, and no further', () => {
    const cases = [
      // from, dragged middle, landing place
      [0, 45, 0],
      [0, 144, 0],
      [0, 146, 1],
      [0, 500, 2],
      [2, 246, 2],
      [2, 144, 1],
      [2, -50, 0],
      [1, 44, 0],
      [1, 246, 2],
    ];
    for (const [from, middle, to] of cases) {
      assert.equal(dropIndex(BOXES, from, middle), to, `from ${from} at ${middle}`);
    }
  });

  test('the tabs it passes slide one step toward its old place; the rest stay', () => {
    assert.deepEqual([0, 1, 2, 3].map((i) => shiftFor(i, 0, 2, 100)), [0, -100, -100, 0]);
    assert.deepEqual([0, 1, 2, 3].map((i) => shiftFor(i, 3, 1, 100)), [0, 100, 100, 0]);
    assert.deepEqual(moveItem(['a', 'b', 'c'], 0, 2), ['b', 'c', 'a']);
    assert.deepEqual(moveItem(['a', 'b', 'c'], 2, 0), ['c', 'a', 'b']);
  });
});

describe('dragging tabs in the strip', () => {
  function strip3() {
    const p = barPage({
      storage: { 'tc.mode': 'all' },
      windows: [win(1, 'xterm', 'a'), win(2, 'gedit', 'b'), win(3, 'code', 'c')],
      commands: { attach_below: () => ({ x: 0, y: 36, w: 800, h: 600 }) },
    });
    // jsdom has no layout: each tab reports its place from its position in the strip.
    const boxes = () => {
      p.strip().forEach((el, i) => {
        el.getBoundingClientRect = () => ({ left: i * 100, right: i * 100 + 90, width: 90 });
      });
    };
    const fire = (el, type, clientX) =>
      el.dispatchEvent(new p.window.MouseEvent(type, { bubbles: true, button: 0, clientX }));
    return { p, boxes, fire, hwnds: () => p.strip().map((el) => Number(el.dataset.hwnd)) };
  }

  test('a drag moves the tab, is not a click, and the order holds through polls', async () => {
    const { p, boxes, fire, hwnds } = strip3();
    await p.page.poll();
    boxes();
    const first = p.strip()[0];
    fire(first, 'pointerdown', 45);
    fire(first, 'pointermove', 60);
    assert.ok(first.classList.contains('reordering'));
    fire(first, 'pointermove', 160);
    assert.equal(p.strip()[1].style.transform, 'translateX(-100px)');
    fire(first, 'pointerup', 160);
    fire(first, 'click', 160);
    await settle();
    assert.deepEqual(hwnds(), [2, 1, 3]);
    assert.equal(first.style.transform, '');
    assert.ok(!first.classList.contains('reordering'));
    assert.deepEqual(p.bridge.called('attach_below'), []);
    assert.ok(!p.bridge.logs().some((l) => l.includes('LOST')));

    // Raising windows reorders the list, not the strip; a new window goes to the end.
    p.listed.windows = [win(4, 'vim', 'd'), win(3, 'code', 'c'), win(1, 'xterm', 'a'), win(2, 'gedit', 'b')];
    await p.page.poll();
    assert.deepEqual(hwnds(), [2, 1, 3, 4]);
  });

  test('a quick drag whose first move the page sees is already over a neighbour still moves the tab', async () => {
    const { p, boxes, fire, hwnds } = strip3();
    await p.page.poll();
    boxes();
    const [first, second, third] = p.strip();
    fire(first, 'pointerdown', 45);
    fire(second, 'pointermove', 160);
    fire(third, 'pointermove', 260);
    fire(third, 'pointerup', 260);
    fire(p.strip()[0].parentElement, 'click', 260);
    await settle();
    assert.deepEqual(hwnds(), [2, 3, 1]);
    assert.deepEqual(p.bridge.called('attach_below'), []);
  });

  test('a press that barely moves is still a click, and the next click after a drag counts', async () => {
    const { p, boxes, fire, hwnds } = strip3();
    await p.page.poll();
    boxes();
    const second = p.strip()[1];
    fire(second, 'pointerdown', 145);
    fire(second, 'pointermove', 148);
    fire(second, 'pointerup', 148);
    fire(second, 'click', 148);
    await settle();
    assert.deepEqual(hwnds(), [1, 2, 3]);
    assert.deepEqual(p.bridge.called('attach_below').map((c) => c.args.target), [2]);

    // A drag whose release produced no click must not swallow the click after it.
    fire(second, 'pointerdown', 145);
    fire(second, 'pointermove', 0);
    fire(second, 'pointerup', 0);
    assert.deepEqual(hwnds(), [2, 1, 3]);
    boxes();
    fire(second, 'pointerdown', 45);
    fire(second, 'pointerup', 45);
    fire(second, 'click', 45);
    await settle();
    assert.deepEqual(p.bridge.called('attach_below').map((c) => c.args.target), [2, 2]);
  });
});
