// The running programs the settings window offers for registering, and the process hint.
import { OWN_WINDOW_RE } from './labels.js';
import { t } from './i18n.js';

const collator = new Intl.Collator();

const processOf = (w) => (typeof w?.process === 'string' ? w.process : '');

// Whether any record names this process, switched on or not: a program is registered once
// whatever its switch says, so offering it again would only make a duplicate.
export function isRegistered(processName, list) {
  const proc = String(processName ?? '').toLowerCase();
  return list.some((r) => {
    if (r === null || typeof r !== 'object') return false;
    if (r.match === undefined || r.match === null || r.match === '') return false;
    return proc.includes(String(r.match).toLowerCase());
  });
}

export const displayName = (processName) => String(processName).replace(/\.exe$/i, '');

// One entry per program (process names compared without case), in the user's collation order:
// { name, process, path, registered }.
export function pickerEntries(windows, list) {
  const seen = new Map();
  for (const w of Array.isArray(windows) ? windows : []) {
    const proc = processOf(w);
    if (proc === '' || OWN_WINDOW_RE.test(proc)) continue;
    const key = proc.toLowerCase();
    if (!seen.has(key)) seen.set(key, w);
  }
  return [...seen.values()]
    .map((w) => ({
      name: displayName(w.process),
      process: w.process,
      path: typeof w.path === 'string' ? w.path : '',
      registered: isRegistered(w.process, list),
    }))
    .sort((a, b) => collator.compare(a.name, b.name));
}

// The distinct process names in code-unit order, or "" when there are none.
export function processHint(windows) {
  const names = new Set();
  for (const w of Array.isArray(windows) ? windows : []) {
    const proc = processOf(w);
    if (proc !== '') names.add(proc);
  }
  if (names.size === 0) return '';
  return t('현재 실행 중 감지 가능한 프로세스: {0}', [...names].sort().join(', '));
}
