import assert from 'node:assert/strict';
import { test } from 'node:test';

import { barPage, settle, win } from './support/page.js';

const rightClick = (p, el) => el.dispatchEvent(new p.window.MouseEvent('contextmenu', { bubbles: true, cancelable: true }));

test('a right-click asks for the tab\'s menu with its path and window; Linux sends no administrator items', async () => {
  const p = barPage({
    storage: { 'tc.mode': 'all' },
    windows: [win(1, 'code', 'main.c', '/usr/share/code/code'), win(2, 'xterm', 't')],
    commands: { show_tab_menu: () => null },
  });
  await p.page.poll();
  const [code, term] = p.strip();
  rightClick(p, code);
  rightClick(p, term);
  await settle();
  const sent = p.bridge.calls.filter((c) => c.cmd === 'show_tab_menu').map((c) => c.args);
  assert.deepEqual(sent, [
    { path: '/usr/share/code/code', hwnd: 1, items: [{ label: '새 창', args: '-n' }] },
    { path: '', hwnd: 2, items: [{ label: '새 창 열기', args: '' }] },
  ]);
});

test('a menu that cannot be shown says so in the hint', async () => {
  const p = barPage({
    storage: { 'tc.mode': 'all' },
    windows: [win(1, 'xterm', 't')],
    commands: {
      show_tab_menu: () => {
        throw new Error('x11_window is null');
      },
    },
  });
  await p.page.poll();
  rightClick(p, p.strip()[0]);
  await settle();
  assert.equal(p.hint(), '메뉴 오류: x11_window is null');
});
