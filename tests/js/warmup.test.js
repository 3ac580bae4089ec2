import assert from 'node:assert/strict';
import { test } from 'node:test';

import { warmupGate } from '../../ui/lib/warmup.js';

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
