import assert from 'node:assert/strict';
import { afterEach, beforeEach, describe, mock, test } from 'node:test';

import { warmupGate } from '../../ui/lib/warmup.js';
import { advance, barPage, tabLabel, win } from './support/page.js';

// system_load answers are scripted; time moves only when the gate sleeps.
function run(answers, { isMac = false } = {}) {
  let clock = 0;
  const hints = [];
  const logs = [];
  const sleeps = [];
  let calls = 0;
  const deps = {
    invoke: async (cmd) => {
      assert.equal(cmd, 'system_load');
      const a = answers[Math.min(calls++, answers.length - 1)];
      if (a instanceof Error) throw a;
      return a;
    },
    sleep: async (ms) => {
      sleeps.push(ms);
      clock += ms;
    },
    now: () => clock,
    setHint: (t) => hints.push(t),
    log: (level, msg) => logs.push(`${level} ${msg}`),
    isMac,
  };
  return warmupGate(deps).then(() => ({ hints, logs, sleeps, calls, clock }));
}

const load = (cpu, uptime = 60, mem = 41.6) => ({ cpu, mem, uptime });

test('a machine up for more than 180 s passes at once', async () => {
  const r = await run([load(90, 181), load(90.4, 181)]);
  assert.deepEqual(r.logs, ['INFO system_load cpu=90% mem=42% uptime=181s']);
  assert.deepEqual(r.sleeps, [300]);
  assert.deepEqual(r.hints, []);
});

test('after boot it waits for two calm samples in a row', async () => {
  // baseline, first reading, then: busy, calm, busy (resets), calm, calm
  const r = await run([load(0), load(80), load(70), load(10), load(55), load(20), load(49.6)]);
  assert.deepEqual(r.sleeps, [300, 1500, 1500, 1500, 1500, 1500]);
  assert.equal(r.calls, 7);
  assert.deepEqual(r.hints, ['시스템 안정화 대기 중…', '']);
  assert.deepEqual(r.logs, [
    'INFO system_load cpu=80% mem=42% uptime=60s',
    'INFO warmup done +8s cpu=50%',
  ]);
});

test('an unknown CPU figure is not calm, and the wait ends after 30 s', async () => {
  const r = await run([load(0), load(90), load(-1), load(null)]);
  assert.equal(r.clock, 300 + 30000);
  assert.deepEqual(r.hints, ['시스템 안정화 대기 중…', '']);
  assert.equal(r.logs.at(-1), 'INFO warmup done +30s cpu=?%');
});

test('no answer passes at once with question marks', async () => {
  const r = await run([new Error('no such command'), new Error('no such command')]);
  assert.deepEqual(r.logs, ['INFO system_load cpu=?% mem=?% uptime=?s']);
  assert.deepEqual(r.hints, []);
});

test('on macOS the gate never waits', async () => {
  const r = await run([load(-1, 99999)], { isMac: true });
  assert.deepEqual(r.sleeps, []);
  assert.deepEqual(r.logs, ['INFO system_load cpu=-1% mem=42% uptime=99999s']);
  const early = await run([load(90, 10)], { isMac: true });
  assert.deepEqual(early.hints, []);
});

describe('the gate on the main bar', () => {
  beforeEach(() => mock.timers.enable({ apis: ['setTimeout', 'setInterval', 'Date'] }));
  afterEach(() => mock.timers.reset());

  // A machine booted a minute ago: busy for the first samples of the wait, then calm.
  function freshBoot(busySamples) {
    let n = 0;
    return () => ({ cpu: n++ < 2 + busySamples ? 90 : 5, mem: 40, uptime: 60 });
  }

  test('holds the list, the file and the strip until it opens, showing its text', async () => {
    const p = barPage({
      storage: { 'tc.mode': 'all' },
      windows: [win(1, 'xterm', 't')],
      commands: { system_load: freshBoot(4), set_no_activate: () => null, reserve_if_docked: () => null },
    });
    const started = p.page.start();
    await advance(500);
    assert.equal(p.hint(), '시스템 안정화 대기 중…');
    // Past the moment the wait text would have handed the hint line back to a poll.
    await advance(8000);
    assert.equal(p.hint(), '시스템 안정화 대기 중…');
    assert.deepEqual(p.labels(), []);
    assert.deepEqual([p.bridge.called('list_windows').length, p.bridge.called('get_registered').length], [0, 0]);
    p.page.refresh(); // a change from the settings window draws nothing either
    assert.deepEqual(p.labels(), []);

    await advance(3000); // two calm samples
    await started;
    const order = p.bridge.calls.map((c) => c.cmd);
    assert.ok(order.indexOf('get_registered') < order.indexOf('list_windows'));
    assert.equal(p.hint(), '');
    assert.deepEqual(p.labels(), [tabLabel('xterm', 't')]);
    assert.ok(p.bridge.logs().includes('INFO [main] warmup done +9s cpu=5%'));
    p.page.stop();
  });
});
