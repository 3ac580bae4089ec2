// Changes the settings window makes to the registered list. Each returns a new list (or null
// when there is nothing to change), so the caller saves only what really changed.

const ID_CHARS = '0123456789abcdefghijklmnopqrstuvwxyz';

function randomIndexes(n) {
  const c = globalThis.crypto;
  if (c?.getRandomValues) return [...c.getRandomValues(new Uint8Array(n))].map((b) => b % ID_CHARS.length);
  return Array.from({ length: n }, () => Math.floor(Math.random() * ID_CHARS.length));
}

// "u" and seven base-36 characters.
export function newRecordId() {
  return `u${randomIndexes(7)
    .map((i) => ID_CHARS[i])
    .join('')}`;
}

export const isRecord = (r) => r !== null && typeof r === 'object' && !Array.isArray(r);

// The record a card stands for. Cards carry their record's place and id: a place that still
// holds that id is the answer (two records without ids stay apart); otherwise the first record
// with the id, or -1 once it is gone.
export function recordIndex(list, id, at) {
  if (Number.isInteger(at) && isRecord(list[at]) && list[at].id === id) return at;
  if (id === undefined || id === null || id === '') return -1;
  return list.findIndex((r) => isRecord(r) && r.id === id);
}

function withRecord(list, id, at, change) {
  const i = recordIndex(list, id, at);
  if (i < 0) return null;
  const out = list.slice();
  out[i] = change({ ...list[i] });
  return out;
}

export function setRecordField(list, id, at, field, value) {
  return withRecord(list, id, at, (r) => ({ ...r, [field]: value }));
}

// Only an explicit false is off, so a record without the field was on and turns off.
export function toggleRecord(list, id, at) {
  return withRecord(list, id, at, (r) => ({ ...r, enabled: r.enabled === false }));
}

export function removeRecord(list, id, at) {
  const i = recordIndex(list, id, at);
  return i < 0 ? null : list.filter((_, k) => k !== i);
}

// A new enabled record with no options, so the bars' defaults apply. Blank fields add nothing.
export function addRecord(list, name, match, id = newRecordId()) {
  const n = String(name ?? '').trim();
  const m = String(match ?? '').trim();
  if (n === '' || m === '') return null;
  return [...list, { id, name: n, match: m, enabled: true }];
}
