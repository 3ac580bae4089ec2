import assert from 'node:assert/strict';
import { afterEach, beforeEach, describe, mock, test } from 'node:test';

import { SAFETY_LIST_MS } from '../../ui/lib/tabs.js';
import { advance, barPage, settle, tabLabel, win } from './support/page.js';

const calmMachine = { system_load: () => ({ cpu: 3.2, mem: 40.1, uptime: 5000 }) };

describe('bars', () => {
  beforeEach(() => mock.timers.enable({ apis: ['setTimeout', 'setInterval', 'Date'] }));
  afterEach(() => mock.timers.reset());

  test('"＋" opens an unfocused bar at +36, +44 in logical points and remembers its label', async () => {
    const p = barPage({ position: { x: 200, y: 100 }, scale: 2 });
    await p.page.openNewBar();
    const [created] = p.bridge.called('window.create');
    assert.match(created.label, /^bar-[0-9a-z]{6}$/);
    assert.deepEqual(created.options, {
      url: 'index.html', title: 'Lumbrex', width: 900, height: 36, decorations: false, alwaysOnTop: true,
      resizable: true, focus: false, skipTaskbar: false, visible: true, x: 136, y: 94,
    });
    assert.deepEqual(JSON.parse(p.window.localStorage.getItem('tc.bars')), [created.label]);
    await advance(690);
    assert.deepEqual(p.bridge.saves, []);
    await advance(20);
    assert.deepEqual(p.bridge.saves, [3]);
  });

  test('a bar that could not be created is not remembered', async () => {
    const p = barPage();
    p.bridge.windows.create = async () => {
      throw new Error('no display');
    };
    await p.page.openNewBar();
    assert.equal(p.hint(), '새 창 오류: no display');
    assert.deepEqual(JSON.parse(p.window.localStorage.getItem('tc.bars')), []);
  });

  test('"✕" on an extra bar forgets it; on the main bar the list stays', async () => {
    const bars = JSON.stringify(['bar-aaaaaa', 'bar-bbbbbb']);
    const extra = barPage({ label: 'bar-aaaaaa', storage: { 'tc.bars': bars } });
    await extra.page.closeBar();
    assert.deepEqual(JSON.parse(extra.window.localStorage.getItem('tc.bars')), ['bar-bbbbbb']);
    assert.equal(extra.bridge.called('window.close').length, 1);

    const main = barPage({ storage: { 'tc.bars': bars } });
    await main.page.closeBar();
    assert.equal(main.window.localStorage.getItem('tc.bars'), bars);
  });

  test('the restore creates missing bars one after the other, 300 ms apart', async () => {
    const p = barPage({ storage: { 'tc.bars': '["bar-aaaaaa","bar-bbbbbb","bar-cccccc"]' } });
    p.bridge.created.set('bar-bbbbbb', {});
    const done = p.page.restoreSession();
    await settle();
    const labels = () => p.bridge.called('window.create').map((c) => c.label);
    assert.deepEqual(labels(), ['bar-aaaaaa']);
    await advance(590);
    assert.deepEqual(labels(), ['bar-aaaaaa']);
    await advance(20);
    assert.deepEqual(labels(), ['bar-aaaaaa', 'bar-cccccc']);
    await done;
  });

  test('"tc.bars" holding invalid JSON restores nothing', async () => {
    const p = barPage({ storage: { 'tc.bars': '[bar-' } });
    await p.page.restoreSession();
    assert.equal(p.bridge.called('window.create').length, 0);
  });
});

describe('the durable copy of page storage', () => {
  beforeEach(() => mock.timers.enable({ apis: ['setTimeout', 'setInterval', 'Date'] }));
  afterEach(() => mock.timers.reset());

  const calmStart = (options) =>
    barPage({ ...options, commands: { ...calmMachine, set_no_activate: () => null, reserve_if_docked: () => null } });
  async function startAndStop(p) {
    const started = p.page.start();
    await advance(310);
    await started;
    p.page.stop();
  }

  test('"＋" and a change of mode reach it at once, not only page storage', async () => {
    const p = barPage({ windows: [] });
    await p.page.openNewBar();
    const [created] = p.bridge.called('window.create');
    const written = p.bridge.called('set_page_value');
    assert.deepEqual(written[0].args, { key: 'tc.bars', value: JSON.stringify([created.label]) });
    assert.ok(p.bridge.calls.indexOf(written[0]) < p.bridge.calls.indexOf(created));
    await p.page.toggleMode();
    assert.equal(p.pageState.values['tc.mode'], 'all');
  });

  test('the main bar starts from it where page storage lost the last changes', async () => {
    const p = calmStart({
      storage: { 'tc.bars': '[]', 'tc.mode': 'registered', 'tc.weight': '400' },
      durable: { 'tc.bars': '["bar-aaaaaa"]', 'tc.mode': 'all', 'tc.weight': '700' },
      windows: [win(1, 'xterm', 't')],
    });
    await startAndStop(p);
    assert.deepEqual(p.bridge.called('window.create').map((c) => c.label), ['bar-aaaaaa']);
    assert.deepEqual(p.labels(), [tabLabel('xterm', 't')]);
    assert.equal(p.window.localStorage.getItem('tc.weight'), '700');
    assert.equal(p.document.getElementById('mode').textContent, '≡');
    // What the page read from it is not written back.
    assert.deepEqual(p.bridge.called('set_page_value'), []);
  });

  test('a first start without it stores what page storage holds', async () => {
    const storage = { 'tc.bars': '["bar-aaaaaa"]', 'tc.theme': 'forest', 'tc.registered': '[]' };
    const p = calmStart({ storage, durable: null });
    await startAndStop(p);
    assert.deepEqual(p.pageState.values, { 'tc.bars': '["bar-aaaaaa"]', 'tc.theme': 'forest' });
  });
});

describe('start-up', () => {
  beforeEach(() => mock.timers.enable({ apis: ['setTimeout', 'setInterval', 'Date'] }));
  afterEach(() => mock.timers.reset());

  test('the main bar: ready line first, gate before restore, durable list before the first poll', async () => {
    const p = barPage({
      storage: { 'tc.bars': '["bar-aaaaaa"]', 'tc.mode': 'all' },
      windows: [win(1, 'xterm', 't')],
      commands: { ...calmMachine, set_no_activate: () => null, reserve_if_docked: () => null },
    });
    const started = p.page.start();
    await advance(310);
    await started;
    const order = p.bridge.calls.map((c) => (c.cmd === 'log_event' ? c.args.msg : c.cmd));
    assert.equal(order[0], '[main] bar ready');
    const at = (name) => order.indexOf(name);
    assert.ok(at('set_no_activate') < at('system_load'));
    assert.ok(at('[main] system_load cpu=3% mem=40% uptime=5000s') < at('window.create'));
    assert.ok(at('get_registered') < at('list_windows'));
    assert.deepEqual([...p.bridge.listeners.keys()].sort(), ['desktop-note', 'hotkey', 'monitors-changed', 'registered-changed', 'tray-new-bar', 'windows-changed']);
    assert.deepEqual(p.labels(), [tabLabel('xterm', 't')]);
    assert.equal(p.bridge.called('page.ready').length, 1); // the held-back windows may come

    await advance(2500);
    assert.equal(p.bridge.called('reserve_if_docked').length, 2);
    // The page asks for the list on its own only as a safety net; pushes bring the changes.
    const polls = p.bridge.called('list_windows').length;
    await advance(SAFETY_LIST_MS);
    assert.equal(p.bridge.called('list_windows').length, polls + 1);
    await p.bridge.emit('windows-changed');
    await settle();
    assert.equal(p.bridge.called('list_windows').length, polls + 2);
    assert.deepEqual(p.bridge.saves, [], 'the native side saves the windows it moves or resizes');

    await p.bridge.emit('tray-new-bar');
    await settle();
    assert.equal(p.bridge.called('window.create').length, 2);
    p.page.stop();
  });

  test('an extra bar runs no gate and answers no tray request', async () => {
    const p = barPage({ label: 'bar-aaaaaa', commands: { set_no_activate: () => { throw new Error('x11_window is null'); } } });
    await p.page.start();
    await advance(4100);
    assert.equal(p.bridge.called('system_load').length, 0);
    assert.deepEqual([...p.bridge.listeners.keys()].sort(), ['desktop-note', 'hotkey', 'monitors-changed', 'registered-changed', 'windows-changed']);
    assert.ok(p.bridge.logs().includes('ERROR [bar-aaaaaa] set_no_activate call failed: x11_window is null'));
    p.page.stop();
  });
});

describe('bar chrome', () => {
  beforeEach(() => mock.timers.enable({ apis: ['setTimeout', 'setInterval', 'Date'] }));
  afterEach(() => mock.timers.reset());

  async function started(commands = {}) {
    const p = barPage({
      label: 'bar-aaaaaa',
      storage: { 'tc.mode': 'all' },
      windows: [win(1, 'xterm', 't')],
      commands: { attach_below: () => ({ x: 0, y: 36, w: 10, h: 10 }), follow_below: () => null, ...commands },
    });
    await p.page.start();
    await settle();
    return p;
  }

  test('a dock failure shows in the hint; a dock success follows and saves', async () => {
    const p = await started();
    p.document.getElementById('dockL').click();
    await settle();
    assert.match(p.hint(), /^도킹 오류: no such command dock_side$/);

    p.bridge.commands.dock_side = () => null;
    await p.page.onTabClick(1);
    p.document.getElementById('dockT').click();
    await settle();
    assert.deepEqual(p.bridge.called('dock_side').map((c) => c.args), [{ mode: 'left' }, { mode: 'full' }]);
    await advance(400);
    assert.equal(p.bridge.called('follow_below').length, 1);
    assert.deepEqual(p.bridge.saves, [3]);
    p.page.stop();
  });

  test('the gear shows and focuses the settings window, or says it is missing', async () => {
    const p = await started();
    p.document.getElementById('gear').click();
    await settle();
    assert.equal(p.hint(), '설정 창을 찾을 수 없습니다.');
    p.bridge.created.set('settings', {});
    p.document.getElementById('gear').click();
    await settle();
    assert.deepEqual(p.bridge.calls.filter((c) => c.cmd.startsWith('window.')).map((c) => c.cmd), [
      'window.show:settings',
      'window.focus:settings',
    ]);
    p.page.stop();
  });

  test('the page drags the bar itself and exchanges nothing else meanwhile', async () => {
    const p = await started({ begin_bar_drag: () => null, bar_drag_move: () => null });
    await p.page.onTabClick(1);
    const { MouseEvent } = p.window;
    const fire = (el, type) => el.dispatchEvent(new MouseEvent(type, { bubbles: true, button: 0 }));

    fire(p.document.getElementById('plus'), 'pointerdown');
    fire(p.strip()[0], 'pointerdown');
    assert.equal(p.page.state.dragging, false);

    fire(p.document.querySelector('.grip'), 'pointerdown');
    assert.equal(p.page.state.dragging, true);
    const polls = p.bridge.called('list_windows').length;
    for (let i = 0; i < 5; i++) fire(p.document.querySelector('.grip'), 'pointermove');
    await advance(20);
    assert.equal(p.bridge.called('bar_drag_move').length, 1);
    p.bridge.windowHandlers.moved.forEach((h) => h());
    await advance(1300);
    assert.equal(p.bridge.called('list_windows').length, polls);
    assert.equal(p.bridge.called('follow_below').length, 0);

    fire(p.document.querySelector('.grip'), 'pointerup');
    assert.equal(p.page.state.dragging, false);
    await advance(30);
    assert.equal(p.bridge.called('follow_below').length, 1);
    p.page.stop();
  });

  test('a refused drag start is logged and ends the drag', async () => {
    const p = await started();
    p.document.querySelector('.grip').dispatchEvent(new p.window.MouseEvent('pointerdown', { bubbles: true, button: 0 }));
    await settle();
    assert.equal(p.page.state.dragging, false);
    assert.ok(p.bridge.logs().includes('ERROR [bar-aaaaaa] begin_bar_drag: no such command begin_bar_drag'));
    p.page.stop();
  });
});
