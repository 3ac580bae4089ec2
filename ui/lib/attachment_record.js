// What a bar remembers of the window it holds, so that the window comes back to it after the
// program restarts, and which listed window that memory picks at the next start.

// Each bar's record is a page-storage value of its own: bars write theirs from pages that do not
// see each other's writes at once, and a shared value would lose one of two close changes.
export const RECORD_PREFIX = 'tc.attached.';
export const recordKey = (label) => RECORD_PREFIX + label;

// After a login the programs start again beside the bar; one that comes later than this is no
// longer taken for the one the bar held.
export const NEW_WINDOW_MS = 60000;

const isRect = (r) => r && ['x', 'y', 'w', 'h'].every((k) => Number.isInteger(r[k])) && r.w > 0 && r.h > 0;

// place: where the window stood before the bar first took it (the put-back's target), or null.
export function makeRecord(win, place, at) {
  return {
    hwnd: win.hwnd,
    path: win.path ?? '',
    process: win.process ?? '',
    title: win.title ?? '',
    pid: win.pid ?? 0,
    place: isRect(place) ? { x: place.x, y: place.y, w: place.w, h: place.h } : null,
    at,
  };
}

// A stored text this page cannot use is no record: the bar starts empty-handed, as before.
export function parseRecord(text) {
  if (typeof text !== 'string' || text === '') return null;
  let r;
  try {
    r = JSON.parse(text);
  } catch {
    return null;
  }
  if (!r || typeof r !== 'object' || !Number.isSafeInteger(r.hwnd) || !Number.isFinite(r.at)) return null;
  if (typeof r.path !== 'string' || typeof r.process !== 'string' || typeof r.title !== 'string') return null;
  return { ...r, pid: Number.isSafeInteger(r.pid) ? r.pid : 0, place: isRect(r.place) ? r.place : null };
}

// The owner's executable says which program a window is; a backend that does not know it
// gives the process name alone.
export function sameProgram(record, win) {
  if (record.path !== '' && (win.path ?? '') !== '') return record.path === win.path;
  return record.process !== '' && record.process === (win.process ?? '');
}

// What the bar does with its record now.
//   record: its own; others: the other bars' records; windows: the listed windows that are this
//   bar's tabs; atStart: the ids listed at the bar's first read; elapsedMs: since that read.
// Returns { take: hwnd, how: 'same window' | 'new window' }, { drop: reason } when the record can
// no longer bring anything back, or null to look again at the next read.
export function chooseRestore({ record, others, windows, atStart, elapsedMs }) {
  // A window another bar took later than this bar did is that bar's now.
  const claimed = new Set(others.filter((o) => o.at > record.at).map((o) => o.hwnd));
  const same = windows.find((w) => w.hwnd === record.hwnd && sameProgram(record, w));
  if (same) return claimed.has(same.hwnd) ? { drop: 'attached to another bar' } : { take: same.hwnd, how: 'same window' };
  if (elapsedMs > NEW_WINDOW_MS) return { drop: 'no window of the program came back in time' };
  const fresh = windows.find(
    (w) => !atStart.has(w.hwnd) && !claimed.has(w.hwnd) && sameProgram(record, w) && w.title === record.title,
  );
  return fresh ? { take: fresh.hwnd, how: 'new window' } : null;
}
