import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { heldText, hotkeyPrefs, hotkeyTarget } from '../../ui/lib/hotkeys.js';
import { barPage, settle, win } from './support/page.js';

describe('jump-to-tab keys', () => {
  test('a press names the Nth tab, or the one before or after the active tab, wrapping', () => {
    const order = [11, 22, 33];
    const cases = [
      [null, { index: 1 }, 11],
      [null, { index: 3 }, 33],
      [null, { index: 4 }, null],
      [null, { index: 0 }, null],
      [22, { step: 1 }, 33],
      [33, { step: 1 }, 11],
      [11, { step: -1 }, 33],
      [null, { step: 1 }, 11],
      [null, { step: -1 }, 33],
      [99, { step: 1 }, 11],
      [11, { step: 2 }, null],
      [11, {}, null],
    ];
    for (const [active, press, want] of cases) {
      assert.equal(hotkeyTarget(order, active, press), want, JSON.stringify([active, press]));
    }
    assert.equal(hotkeyTarget([], null, { index: 1 }), null);
  });

  test('the stored choice: on with Ctrl+Alt unless the user said otherwise', () => {
    const store = (m) => ({ get: (k) => m[k] ?? null });
    assert.deepEqual(hotkeyPrefs(store({})), { enabled: true, modifier: 'ctrl_alt' });
    assert.deepEqual(hotkeyPrefs(store({ 'tc.hotkeys': 'off', 'tc.hotkeyMod': 'super' })), {
      enabled: false,
      modifier: 'super',
    });
    assert.deepEqual(hotkeyPrefs(store({ 'tc.hotkeyMod': 'hyper' })), { enabled: true, modifier: 'ctrl_alt' });
    assert.equal(heldText(['Ctrl+Alt+1', 'Ctrl+Alt+Left']), '다른 프로그램이 이미 사용 중인 단축키: Ctrl+Alt+1, Ctrl+Alt+Left');
    assert.equal(heldText([]), '');
  });

  test('a press attaches the tab in strip order, as a click on it would', async () => {
    const p = barPage({
      storage: { 'tc.mode': 'all' },
      windows: [win(5, 'xterm', 'a'), win(6, 'gedit', 'b')],
      commands: { attach_below: () => ({ x: 0, y: 36, w: 800, h: 600 }) },
    });
    await p.page.start();
    p.page.stop();
    assert.deepEqual(p.bridge.called('hotkeys.set').map((c) => c.args), [{ enabled: true, modifier: 'ctrl_alt' }]);
    // The list comes front-most first; the strip keeps its own order.
    p.listed.windows = [win(6, 'gedit', 'b'), win(5, 'xterm', 'a')];
    await p.bridge.emit('hotkey', { index: 2 });
    await settle();
    await p.bridge.emit('hotkey', { step: 1 });
    await settle();
    assert.deepEqual(p.bridge.called('attach_below').map((c) => c.args.target), [6, 5]);
  });
});
