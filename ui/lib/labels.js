// Tab captions, and the test that keeps the program's own windows out of the strip.

export const OWN_WINDOW_RE = /^(app|lumbrex)\.exe$/i;

export function isOwnWindow(win) {
  return OWN_WINDOW_RE.test(String(win?.process ?? ''));
}

const SEP = ' - ';
const DOT = ' · ';

// Registered mode: the record's name and the title's second-to-last part, which for
// "file - project - Editor" titles is the project.
export function labelFor(record, title) {
  const pieces = String(title ?? '')
    .split(SEP)
    .map((p) => p.trim())
    .filter((p) => p !== '');
  let segment;
  if (pieces.length >= 2) segment = pieces[pieces.length - 2];
  else if (pieces.length === 1) segment = pieces[0];
  else segment = record.name;
  return `${record.name}${DOT}${segment}`;
}

// All mode: the process name without ".exe" and the title's first part.
export function labelAll(processName, title) {
  const name = String(processName ?? '').replace(/\.exe$/i, '');
  const first = String(title ?? '').trim().split(SEP)[0];
  const segment = first !== '' ? first : title ?? '';
  return `${name}${DOT}${segment}`;
}
