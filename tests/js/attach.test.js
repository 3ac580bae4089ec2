import assert from 'node:assert/strict';
import { afterEach, beforeEach, describe, mock, test } from 'node:test';

import { MONITORS_SETTLE_MS } from '../../ui/lib/attach.js';
import { HINT_HOLD_MS } from '../../ui/lib/bar_context.js';
import { barPage, settle, tabLabel, win } from './support/page.js';

const REG = JSON.stringify([
  { id: 'u1', name: 'Editor', match: 'gedit', enabled: true, sizeMode: 'keep', align: 'center' },
  { id: 'u2', name: 'Term', match: 'xterm', enabled: true, closeAction: 'minimize' },
]);
const RECT = { x: 0, y: 36, w: 1920, h: 1000 };

// A bar with two tabs, gedit (1) and xterm (2), and a window whose rectangle the test sets.
function bar(commands = {}) {
  const at = { rect: RECT };
  const p = barPage({
    storage: { 'tc.registered': REG },
    windows: [win(1, 'gedit', 'a - gedit'), win(2, 'xterm', 'sh')],
    commands: {
      attach_below: () => RECT,
      follow_below: () => ({ ...RECT, x: 50 }),
      get_window_rect: () => at.rect,
      close_window: () => null,
      minimize_window: () => null,
      collapse_self: () => null,
      ...commands,
    },
  });
  return Object.assign(p, { at });
}

describe('attach on click', () => {
  test('the record\'s size mode and alignment go to the native side; the tab turns active', async () => {
    const p = bar();
    await p.page.poll();
    await p.page.onTabClick(1);
    assert.deepEqual(p.bridge.called('attach_below')[0].args, { target: 1, sizeMode: 'keep', align: 'center' });
    assert.deepEqual(p.strip().map((t) => t.className), ['tab active', 'tab']);
    assert.deepEqual(p.page.state.lastRect, RECT);
    assert.ok(p.bridge.logs().includes(`INFO [main] tab click hwnd=1 label='${tabLabel('Editor', 'a')}' size=keep`));
  });

  test('a window without a record gets fill and left (all mode)', async () => {
    const p = bar();
    p.window.localStorage.setItem('tc.mode', 'all');
    p.listed.windows = [win(5, 'xclock', 'clock')];
    await p.page.poll();
    await p.page.onTabClick(5);
    assert.deepEqual(p.bridge.called('attach_below')[0].args, { target: 5, sizeMode: 'fill', align: 'left' });
  });

  test('a failed attach keeps the attached tab and shows the error', async () => {
    const p = bar();
    await p.page.poll();
    await p.page.onTabClick(1);
    p.bridge.commands.attach_below = () => {
      throw new Error('대상 창을 제어할 수 없습니다');
    };
    await p.page.onTabClick(2);
    assert.equal(p.page.state.activeHwnd, 1);
    assert.equal(p.page.state.attached, true);
    assert.equal(p.page.state.activeSizeMode, 'keep');
    assert.equal(p.hint(), '배치 오류: 대상 창을 제어할 수 없습니다');
    assert.ok(p.bridge.logs().includes('ERROR [main] attach_below failed hwnd=2: 대상 창을 제어할 수 없습니다'));

    p.bridge.commands.attach_below = () => {
      throw new Error('Access is denied');
    };
    await p.page.onTabClick(2);
    assert.equal(p.hint(), "⚠ 관리자 권한으로 실행된 창이라 제어 불가 — ⚙ 설정 → '관리자 권한으로 재실행'");
  });
});

describe('detach check at each poll', () => {
  for (const [moved, detached] of [
    [6, false],
    [7, true],
  ]) {
    test(`a window moved by ${moved} ${detached ? 'turns detached' : 'stays attached'}`, async () => {
      const p = bar();
      await p.page.poll();
      await p.page.onTabClick(1);
      p.at.rect = { ...RECT, h: RECT.h - moved };
      await p.page.poll();
      assert.equal(p.page.state.attached, !detached);
      assert.equal(p.strip()[0].className, detached ? 'tab active detached' : 'tab active');
    });
  }

  test('the active window leaving the list clears the active state; nothing is checked', async () => {
    const p = bar();
    await p.page.poll();
    await p.page.onTabClick(1);
    p.listed.windows = [win(2, 'xterm', 'sh')];
    await p.page.poll();
    assert.deepEqual([p.page.state.activeHwnd, p.page.state.attached, p.page.state.lastRect], [null, false, null]);
    assert.equal(p.bridge.called('get_window_rect').length, 0);
  });
});

describe('follow', () => {
  beforeEach(() => mock.timers.enable({ apis: ['setTimeout'] }));
  afterEach(() => mock.timers.reset());

  test('a burst of events gives one placement 24 ms after its first event', async () => {
    const p = bar();
    await p.page.poll();
    await p.page.onTabClick(1);
    p.page.follow();
    mock.timers.tick(10);
    p.page.follow();
    p.page.follow();
    mock.timers.tick(13);
    assert.equal(p.bridge.called('follow_below').length, 0);
    mock.timers.tick(1);
    assert.deepEqual(p.bridge.called('follow_below').map((c) => c.args), [{ target: 1, sizeMode: 'keep', align: 'center' }]);
    await settle();
    assert.equal(p.page.state.lastRect.x, 50); // the follow's read-back is the new reference
    p.page.follow(); // an event after the timer fired schedules the next placement
    mock.timers.tick(24);
    assert.equal(p.bridge.called('follow_below').length, 2);
  });

  test('a bar moved while its window is being attached takes the window along once attached', async () => {
    let done;
    const p = bar({ attach_below: () => new Promise((r) => (done = () => r(RECT))) });
    await p.page.poll();
    const click = p.page.onTabClick(1);
    await settle();
    p.page.follow(); // the bar's move event, before the attach answered
    mock.timers.tick(24);
    assert.equal(p.bridge.called('follow_below').length, 0);
    done();
    await click;
    mock.timers.tick(24);
    assert.deepEqual(p.bridge.called('follow_below').map((c) => c.args), [{ target: 1, sizeMode: 'keep', align: 'center' }]);
  });

  test('a window moved while the monitors change stays attached and goes back below the bar', async () => {
    const p = bar();
    await p.page.poll();
    await p.page.onTabClick(1);
    p.page.onMonitorsChanged();
    p.at.rect = { ...RECT, x: RECT.x - 400 }; // rehomed by the window manager
    await p.page.poll();
    mock.timers.tick(MONITORS_SETTLE_MS - 1);
    await p.page.poll();
    assert.equal(p.page.state.attached, true);
    assert.equal(p.bridge.called('follow_below').length, 0);
    mock.timers.tick(1);
    mock.timers.tick(24);
    assert.equal(p.bridge.called('follow_below').length, 1);
    await settle();
    p.at.rect = { ...RECT, x: 50 };
    await p.page.poll();
    assert.equal(p.page.state.attached, true);
    p.at.rect = { ...RECT, x: 300 }; // a hand move after the change detaches as always
    await p.page.poll();
    assert.equal(p.page.state.attached, false);
  });

  test('an action\'s error stays in the hint until a poll renders the bar, one of its own if none comes', async () => {
    const p = bar({
      attach_below: () => {
        throw new Error('대상 창이 이미 닫혔습니다');
      },
    });
    await p.page.poll();
    const polls = p.bridge.called('list_windows').length;
    await p.page.onTabClick(1);
    assert.equal(p.hint(), '배치 오류: 대상 창이 이미 닫혔습니다');
    mock.timers.tick(HINT_HOLD_MS - 1);
    await settle();
    assert.equal(p.hint(), '배치 오류: 대상 창이 이미 닫혔습니다');
    mock.timers.tick(1);
    await settle();
    assert.equal(p.bridge.called('list_windows').length, polls + 1);
    assert.equal(p.hint(), '');
  });

  test('nothing follows while detached, during a drag, or after ✕ on the active tab', async () => {
    const p = bar();
    await p.page.poll();
    await p.page.onTabClick(1);
    p.page.state.dragging = true;
    p.page.follow();
    p.page.state.dragging = false;
    p.page.follow();
    await p.page.closeTarget(1); // while the follow is scheduled
    mock.timers.tick(50);
    p.page.follow();
    mock.timers.tick(50);
    assert.equal(p.bridge.called('follow_below').length, 0);
  });

  test('a resize storm collapses the bar once, 120 ms after the last event', async () => {
    const p = bar();
    await p.page.poll();
    await p.page.onTabClick(1);
    for (let i = 0; i < 5; i++) {
      p.page.onResizeEvent();
      mock.timers.tick(100);
    }
    assert.equal(p.bridge.called('collapse_self').length, 0);
    mock.timers.tick(20);
    assert.equal(p.bridge.called('collapse_self').length, 1);
    await settle();
    mock.timers.tick(24);
    assert.equal(p.bridge.called('follow_below').length, 1);
  });
});

describe('the tab\'s close mark', () => {
  test('"close" closes, "minimize" minimises; the tab goes at once and comes back if still listed', async () => {
    const p = bar();
    await p.page.poll();
    await p.page.onTabClick(2);
    p.strip()[1].querySelector('.tclose').click();
    await settle();
    assert.deepEqual(p.bridge.called('minimize_window')[0].args, { hwnd: 2 });
    assert.equal(p.bridge.called('attach_below').length, 1); // the click did not reach the tab
    assert.deepEqual(p.labels(), [tabLabel('Editor', 'a')]);
    assert.equal(p.page.state.activeHwnd, null);
    assert.ok(p.bridge.logs().includes('INFO [main] close click hwnd=2 action=minimize proc=xterm'));
    await p.page.poll();
    assert.deepEqual(p.labels(), [tabLabel('Editor', 'a'), tabLabel('Term', 'sh')]);

    await p.page.closeTarget(1);
    assert.deepEqual(p.bridge.called('close_window')[0].args, { hwnd: 1 });
  });

  test('a failed close shows in the hint and the log', async () => {
    const p = bar({
      close_window: () => {
        throw new Error('창을 닫지 못했습니다');
      },
    });
    await p.page.poll();
    await p.page.closeTarget(1);
    assert.equal(p.hint(), '닫기 오류: 창을 닫지 못했습니다');
    assert.ok(p.bridge.logs().includes('ERROR [main] close action failed hwnd=1: 창을 닫지 못했습니다'));
  });
});
