// Tab captions, and the test that keeps the program's own windows out of the strip.

export const OWN_WINDOW_RE = /^(app|lumbrex)\.exe$/i;

export function isOwnWindow(win) {
  return OWN_WINDOW_RE.test(String(win?.process ?? ''));
}

const SEP = ' - ';
const DOT = ' · ';

// Titles are other programs' text and may carry bidirectional controls. Inside FIRST STRONG
// ISOLATE ... POP DIRECTIONAL ISOLATE every embedding or override the title leaves open ends
// with the isolate, so nothing of the title can reorder the name and the separator. The title's
// own isolates are balanced first: a stray PDI would end ours early, and an initiator left
// open would take our PDI as its own.
const FSI = '\u2068';
const PDI = '\u2069';
const ISOLATE_CONTROLS = /[\u2066-\u2069]/;

function isolate(text) {
  if (text === '') return '';
  if (!ISOLATE_CONTROLS.test(text)) return `${FSI}${text}${PDI}`;
  let open = 0;
  let out = '';
  for (const ch of text) {
    if (ch === PDI) {
      if (open === 0) continue;
      open--;
    } else if (ISOLATE_CONTROLS.test(ch)) {
      open++;
    }
    out += ch;
  }
  return `${FSI}${out}${PDI.repeat(open)}${PDI}`;
}

// Registered mode: the record's name and the title's second-to-last part, which for
// "file - project - Editor" titles is the project.
export function labelFor(record, title) {
  const pieces = String(title ?? '')
    .split(SEP)
    .map((p) => p.trim())
    .filter((p) => p !== '');
  let segment;
  if (pieces.length >= 2) segment = isolate(pieces[pieces.length - 2]);
  else if (pieces.length === 1) segment = isolate(pieces[0]);
  else segment = record.name;
  return `${record.name}${DOT}${segment}`;
}

// All mode: the process name without ".exe" and the title's first part.
export function labelAll(processName, title) {
  const name = String(processName ?? '').replace(/\.exe$/i, '');
  const first = String(title ?? '').trim().split(SEP)[0];
  const segment = first !== '' ? first : title ?? '';
  return `${name}${DOT}${isolate(segment)}`;
}
