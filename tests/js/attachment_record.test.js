import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { NEW_WINDOW_MS, chooseRestore, makeRecord, parseRecord } from '../../ui/lib/attachment_record.js';
import { win } from './support/page.js';

const PATH = '/usr/bin/gedit';
const held = makeRecord(win(7, 'gedit', 'notes - gedit', PATH), { x: 300, y: 400, w: 400, h: 300 }, 1000);

describe('which window a bar takes back at its next start', () => {
  const cases = [
    ['the same id of the same program', { windows: [win(7, 'gedit', 'other title', PATH)] }, { take: 7, how: 'same window' }],
    // The X server hands a closed program's ids to the next one.
    ['the same id now of another program', { windows: [win(7, 'xterm', 'notes - gedit', '/usr/bin/xterm')] }, null],
    ['the same id, taken later by another bar', { windows: [win(7, 'gedit', 'x', PATH)], others: [{ ...held, at: 2000 }] }, { drop: 'attached to another bar' }],
    ['the same id, held earlier by another bar', { windows: [win(7, 'gedit', 'x', PATH)], others: [{ ...held, at: 500 }] }, { take: 7, how: 'same window' }],
    ['a new window of the program with the title, within 60 s', { windows: [win(3, 'gedit', 'notes - gedit', PATH), win(9, 'gedit', 'notes - gedit', PATH)], elapsedMs: NEW_WINDOW_MS }, { take: 9, how: 'new window' }],
    ['a new window of the program with another title', { windows: [win(9, 'gedit', 'draft - gedit', PATH)] }, null],
    ['a window of the program listed at the start', { windows: [win(3, 'gedit', 'notes - gedit', PATH)] }, null],
    ['a new window with the title, of another program', { windows: [win(9, 'vim', 'notes - gedit', '/usr/bin/vim')] }, null],
    ['a new window after 60 s', { windows: [win(9, 'gedit', 'notes - gedit', PATH)], elapsedMs: NEW_WINDOW_MS + 1 }, { drop: 'no window of the program came back in time' }],
    ['a new window another bar took since', { windows: [win(9, 'gedit', 'notes - gedit', PATH)], others: [{ ...held, hwnd: 9, at: 5000 }] }, null],
    // A backend that cannot tell the executable: the process name decides.
    ['a new window known by its process name only', { windows: [win(9, 'gedit', 'notes - gedit', '')] }, { take: 9, how: 'new window' }],
  ];
  for (const [name, given, want] of cases) {
    test(name, () => {
      const got = chooseRestore({ record: held, others: [], atStart: new Set([3, 7]), elapsedMs: 5000, ...given });
      assert.deepEqual(got, want);
    });
  }
});

describe('the stored record', () => {
  test('comes back as it was written', () => {
    assert.deepEqual(parseRecord(JSON.stringify(held)), held);
  });

  test('a text this page cannot use is no record, and a bad place is dropped', () => {
    for (const text of [null, '', '{', '[]', '{"hwnd":"7","at":1,"path":"","process":"","title":""}', JSON.stringify({ ...held, title: 5 })])
      assert.equal(parseRecord(text), null, String(text));
    assert.equal(parseRecord(JSON.stringify({ ...held, place: { x: 1, y: 2, w: 0, h: 5 } })).place, null);
  });
});
