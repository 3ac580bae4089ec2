// Right after boot the heavy start-up work waits until the machine is calm: two samples in a
// row below 50 % CPU, for at most 30 s.
import { t } from './i18n.js';

const UPTIME_LIMIT_S = 180;
const WAIT_LIMIT_MS = 30000;
const SAMPLE_EVERY_MS = 1500;
const CALM_CPU = 50;
const CALM_SAMPLES = 2;

const fmt = (v) => (typeof v === 'number' && Number.isFinite(v) ? String(Math.round(v)) : '?');

// deps: invoke(cmd), sleep(ms), now(), setHint(text), log(level, msg), isMac.
export async function warmupGate({ invoke, sleep, now, setHint, log, isMac }) {
  const sample = async () => {
    try {
      const r = await invoke('system_load');
      return r && typeof r === 'object' ? r : null;
    } catch {
      return null;
    }
  };

  await sample(); // CPU baseline: the next reading measures the time in between
  if (!isMac) await sleep(300);
  const first = await sample();
  log(
    'INFO',
    `system_load cpu=${first ? fmt(first.cpu) : '?'}% mem=${first ? fmt(first.mem) : '?'}%` +
      ` uptime=${first && first.uptime !== undefined ? first.uptime : '?'}s`,
  );
  if (isMac || !first || !(first.uptime <= UPTIME_LIMIT_S)) return;

  setHint(t('시스템 안정화 대기 중…'));
  const start = now();
  let calm = 0;
  let last = null;
  while (now() - start < WAIT_LIMIT_MS) {
    await sleep(SAMPLE_EVERY_MS);
    last = await sample();
    const cpu = last?.cpu;
    if (typeof cpu === 'number' && cpu >= 0 && cpu < CALM_CPU) {
      if (++calm >= CALM_SAMPLES) break;
    } else {
      calm = 0;
    }
  }
  setHint('');
  log('INFO', `warmup done +${Math.round((now() - start) / 1000)}s cpu=${fmt(last?.cpu)}%`);
}
