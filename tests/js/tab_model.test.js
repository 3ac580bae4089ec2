import assert from 'node:assert/strict';
import { test } from 'node:test';

import { buildTabs, nextTabOrder, sameTabSource } from '../../ui/lib/tab_model.js';

const w = (hwnd, process, title = 't') => ({ hwnd, title, pid: 1, process, path: `/bin/${process}` });
const order = (old, listed) => nextTabOrder(old, buildTabs(listed, 'all', null));

test('the strip keeps its order while the stacking order changes', () => {
  let o = order([], [w(1, 'a'), w(2, 'b')]);
  assert.deepEqual(o, [1, 2]);
  o = order(o, [w(2, 'b'), w(1, 'a')]);
  assert.deepEqual(o, [1, 2]);
  o = order(o, [w(3, 'c'), w(2, 'b')]); // A closed, C opened in front
  assert.deepEqual(o, [2, 3]);
  o = order(o, [w(1, 'a'), w(3, 'c'), w(2, 'b')]); // a window that comes back goes to the end
  assert.deepEqual(o, [2, 3, 1]);
});

test('registered mode keeps matching windows only, labelled by their record', () => {
  const reg = [{ id: 'u1', name: 'Editor', match: 'gedit' }];
  const tabs = buildTabs([w(1, 'gedit', 'a.txt - gedit'), w(2, 'xterm'), w(3, 'Lumbrex.exe')], 'registered', reg);
  assert.deepEqual([...tabs.values()], [{ hwnd: 1, label: 'Editor · a.txt', part: 'a.txt', process: 'gedit', path: '/bin/gedit', appId: '' }]);
});

test('all mode lists every window but the program\'s own', () => {
  const tabs = buildTabs([w(1, 'gedit'), w(2, 'app.exe'), w(3, 'xterm')], 'all', null);
  assert.deepEqual([...tabs.keys()], [1, 3]);
});

test('a window listed twice keeps its first place and its later values', () => {
  const tabs = buildTabs([w(1, 'a', 'old'), w(2, 'b'), w(1, 'a', 'new')], 'all', null);
  assert.deepEqual([...tabs.keys()], [1, 2]);
  assert.equal(tabs.get(1).label, 'a · new');
});

test('the same tabs come from lists that differ only where tabs do not look', () => {
  const a = [w(1, 'gedit', 'x'), w(2, 'xterm', 'y')];
  const moved = a.map((v) => ({ ...v, pid: 9, x: 40 }));
  const cases = [
    [a, a.map((v) => ({ ...v })), true],
    [a, moved, true],
    [a, [a[0]], false],
    [a, [a[1], a[0]], false],
    [a, [a[0], { ...a[1], title: 'z' }], false],
    [a, [a[0], { ...a[1], hwnd: 3 }], false],
    [a, [a[0], { ...a[1], process: 'gedit' }], false],
    [a, [a[0], { ...a[1], path: '/opt/xterm' }], false],
    [null, a, false],
    [[null], [null], true],
    [[null], [a[0]], false],
  ];
  for (const [x, y, same] of cases) assert.equal(sameTabSource(x, y), same, JSON.stringify([x, y]));
});
