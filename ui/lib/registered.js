// Registered programs: the default list, the matching rule and the per-program options.

const DEFAULT_ROWS = [
  ['VS Code', 'Code.exe'],
  ['Cursor', 'Cursor.exe'],
  ['Antigravity', 'antigravity'],
  ['Codex', 'codex'],
  ['Windsurf', 'windsurf'],
  ['Visual Studio', 'devenv.exe'],
  ['IntelliJ', 'idea64.exe'],
  ['HoneyView', 'Honeyview.exe'],
  ['Notepad', 'notepad.exe'],
  ['Edge', 'msedge.exe'],
  ['Chrome', 'chrome.exe'],
];

// A fresh copy each time, so that no caller can change the defaults for everyone else.
export function defaultRegistered() {
  return DEFAULT_ROWS.map(([name, match], i) => ({ id: `def${i}`, name, match, enabled: true }));
}

// The list stored as text: { list } when the text is a JSON array, else { list: null, reason }
// with a short reason for the user. The text is never echoed into the reason: it can be huge.
export function readRegistered(text) {
  if (typeof text !== 'string' || text === '') return { list: null, reason: '내용 없음' };
  let list;
  try {
    // An editor on Windows may put a byte-order mark first; it is no part of the list.
    list = JSON.parse(text.charCodeAt(0) === 0xfeff ? text.slice(1) : text);
  } catch {
    return { list: null, reason: 'JSON 형식 오류' };
  }
  return Array.isArray(list) ? { list } : { list: null, reason: 'JSON 배열이 아님' };
}

// First enabled record, in list order, whose match is a case-insensitive substring of the
// process name. No anchors or wildcards: "code" finds Xcode as well as Code.
export function registrationFor(processName, list) {
  const proc = String(processName ?? '').toLowerCase();
  for (const rec of Array.isArray(list) ? list : []) {
    if (rec === null || typeof rec !== 'object') continue;
    if (rec.enabled === false) continue;
    if (rec.match === undefined || rec.match === null || rec.match === '') continue;
    if (proc.includes(String(rec.match).toLowerCase())) return rec;
  }
  return null;
}

// The options of a record, each field falling back to its default when missing or empty.
export function programOptions(record) {
  const pick = (key, fallback) => {
    const v = record?.[key];
    return v === undefined || v === null || v === '' ? fallback : v;
  };
  return {
    closeAction: pick('closeAction', 'close'),
    sizeMode: pick('sizeMode', 'fill'),
    align: pick('align', 'left'),
  };
}
