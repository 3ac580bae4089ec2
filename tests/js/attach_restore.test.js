import assert from 'node:assert/strict';
import { afterEach, beforeEach, describe, mock, test } from 'node:test';

import { NEW_WINDOW_MS, makeRecord } from '../../ui/lib/attachment_record.js';
import { advance, barPage, settle, win } from './support/page.js';

const REG = JSON.stringify([{ id: 'u1', name: 'Editor', match: 'gedit', enabled: true }]);
const RECT = { x: 0, y: 36, w: 1920, h: 1000 };
const OWN = { x: 300, y: 400, w: 400, h: 300 };
const PATH = '/usr/bin/gedit';
const notes = (hwnd) => win(hwnd, 'gedit', 'notes - gedit', PATH);

// A bar page with the window list given and, in page storage, what an earlier run left.
function bar({ windows = [notes(1)], storage = {}, label = 'main' } = {}) {
  const at = { rect: RECT };
  const p = barPage({
    label,
    storage: { 'tc.registered': REG, ...storage },
    windows,
    commands: {
      attach_below: () => RECT,
      follow_below: () => RECT,
      get_window_rect: () => at.rect,
      original_place: () => OWN,
      close_window: () => null,
    },
  });
  return Object.assign(p, { at, record: () => p.pageState.values[`tc.attached.${label}`] });
}

const stored = (record) => JSON.stringify(record);
const logs = (p) => p.bridge.logs().filter((l) => l.includes('attachment'));

describe('the record of the attached window', () => {
  test('an attach writes it at once to the durable copy; a move by hand drops it', async () => {
    const p = bar();
    await p.page.poll();
    await p.page.onTabClick(1);
    await settle();
    const record = JSON.parse(p.record());
    assert.deepEqual({ ...record, at: 0 }, { ...makeRecord(notes(1), OWN, 0) });
    p.listed.windows = [{ ...notes(1), title: 'renamed - gedit' }];
    await p.page.poll();
    assert.equal(JSON.parse(p.record()).title, 'renamed - gedit');
    p.at.rect = { ...RECT, x: 300 };
    await p.page.poll();
    assert.equal(p.record(), '');
  });

  test('✕ on the held window and closing the bar drop it; the window leaving the list keeps it', async () => {
    const p = bar({ windows: [notes(1), notes(2)] });
    await p.page.poll();
    await p.page.onTabClick(1);
    await settle();
    p.listed.windows = [notes(2)]; // a logout closes the windows before the program
    await p.page.poll();
    assert.notEqual(p.record(), '');
    await p.page.onTabClick(2);
    await settle();
    await p.page.closeTarget(2);
    assert.equal(p.record(), '');
    await p.page.onTabClick(2);
    await settle();
    await p.page.closeBar();
    assert.equal(p.record(), '');
  });
});

describe('taking the window back at the next start', () => {
  beforeEach(() => mock.timers.enable({ apis: ['setTimeout', 'setInterval', 'Date'] }));
  afterEach(() => mock.timers.reset());

  test('the same window: attached at the first read, with its old place for the put-back', async () => {
    const p = bar({ storage: { 'tc.attached.main': stored(makeRecord(notes(1), OWN, 5)) } });
    await p.page.poll();
    await settle();
    assert.deepEqual(p.bridge.called('attach_below').map((c) => c.args), [
      { target: 1, sizeMode: 'fill', align: 'left', original: OWN },
    ]);
    assert.equal(p.strip()[0].className, 'tab active');
    assert.deepEqual(logs(p), ['INFO [main] restored attachment: bar=main hwnd=1 (same window)']);
  });

  test('after a login: the first new window of the program with the title, without the old place', async () => {
    const p = bar({ windows: [notes(3)], storage: { 'tc.attached.main': stored(makeRecord(notes(1), OWN, 5)) } });
    await p.page.poll();
    assert.deepEqual(logs(p), ['INFO [main] restoring attachment: bar=main waiting for a new window']);
    p.listed.windows = [notes(3), { ...notes(8), title: 'draft - gedit' }];
    await p.page.poll();
    p.listed.windows = [notes(3), { ...notes(8), title: 'draft - gedit' }, notes(9)];
    await p.page.poll();
    await settle();
    assert.deepEqual(p.bridge.called('attach_below').map((c) => c.args), [{ target: 9, sizeMode: 'fill', align: 'left' }]);
    assert.equal(logs(p).at(-1), 'INFO [main] restored attachment: bar=main hwnd=9 (new window)');
    assert.equal(JSON.parse(p.record()).hwnd, 9);
  });

  test('no new window within 60 s: the record goes, and a later one is not taken', async () => {
    const p = bar({ windows: [], storage: { 'tc.attached.main': stored(makeRecord(notes(1), OWN, 5)) } });
    await p.page.poll();
    await advance(NEW_WINDOW_MS + 10, 1000);
    assert.equal(logs(p).at(-1), 'INFO [main] attachment not restored: bar=main (no window of the program came back in time)');
    assert.equal(p.record(), '');
    p.listed.windows = [notes(9)];
    await p.page.poll();
    assert.equal(p.bridge.called('attach_below').length, 0);
  });

  test('a window another bar took later stays there; nothing recorded is said once', async () => {
    const storage = {
      'tc.bars': '["bar-aaaaaa"]',
      'tc.attached.main': stored(makeRecord(notes(1), OWN, 5)),
      'tc.attached.bar-aaaaaa': stored(makeRecord(notes(1), OWN, 9)),
    };
    const p = bar({ storage });
    await p.page.poll();
    assert.equal(p.bridge.called('attach_below').length, 0);
    assert.deepEqual(logs(p), ['INFO [main] attachment not restored: bar=main (attached to another bar)']);
    const other = bar({ label: 'bar-bbbbbb' });
    await other.page.poll();
    await other.page.poll();
    assert.deepEqual(logs(other), ['INFO [bar-bbbbbb] no attachment to restore: bar=bar-bbbbbb']);
  });

  test('the main bar starts from the durable copy of every bar\'s record', async () => {
    const record = stored(makeRecord(notes(1), OWN, 5));
    const p = barPage({
      storage: { 'tc.registered': REG },
      durable: { 'tc.attached.main': record, 'tc.attached.bar-aaaaaa': record, 'tc.other': 'x' },
      windows: [notes(1)],
      commands: {
        system_load: () => ({ cpu: 3.2, mem: 40.1, uptime: 5000 }),
        set_no_activate: () => null,
        reserve_if_docked: () => null,
        attach_below: () => RECT,
        original_place: () => OWN,
      },
    });
    const started = p.page.start();
    await advance(310);
    await started;
    p.page.stop();
    assert.equal(p.window.localStorage.getItem('tc.attached.bar-aaaaaa'), record);
    assert.equal(p.window.localStorage.getItem('tc.other'), null);
    assert.equal(p.bridge.called('attach_below')[0].args.target, 1);
  });
});
