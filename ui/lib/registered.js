// Registered programs: the default list, the matching rule and the per-program options.
import { t } from './i18n.js';

// The programs every first start offers, as their Windows executables are named. macOS keeps
// these names too.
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
].map(([name, match], i) => [`def${i}`, name, match]);

// The same programs as Linux runs them. A window's process name is the base name of
// /proc/PID/exe, so each match is the executable the program's Linux package installs, not the
// wrapper script on PATH that execs it. Each record keeps the id of its program above; Visual
// Studio and HoneyView have no Linux build and are left out.
//   code         Microsoft's .deb: /usr/share/code/code, its desktop file's Exec (the snap runs
//                the same file). As a substring it also finds codeblocks, codex and macOS's
//                xcode-select; the last has no window and no Linux build.
//   cursor       the .deb and the AppImage's contents: usr/share/cursor/cursor.
//   antigravity  Google's .deb: /usr/share/antigravity/antigravity, its desktop file's Exec.
//   codex        OpenAI's npm package @openai/codex, bin "codex": a terminal program, so its
//                windows are the terminal's; kept for a windowed Codex, which VS Code's record
//                would still take first.
//   windsurf     the .deb: /usr/share/windsurf/windsurf, its desktop file's Exec.
//   idea         JetBrains' native launcher bin/idea (product-info.json's Linux launcherPath),
//                which loads the JVM into its own process; an IDE started by the old bin/idea.sh
//                runs as "java" and is not found.
//   edit         the desktop's text editor, Debian 12's packages: /usr/bin/gnome-text-editor
//                (GNOME) and /usr/bin/gedit (Cinnamon, older GNOME); also dconf-editor and
//                nm-connection-editor. Xfce's mousepad, KDE's kate, MATE's pluma and LXQt's
//                featherpad share no name with these and need a record of their own.
//   msedge       Microsoft's .deb: /opt/microsoft/msedge/msedge.
//   chrom        Google's .deb: /opt/google/chrome/chrome; Debian's chromium package:
//                /usr/lib/chromium/chromium (/usr/bin/chromium execs it), which "chrome" would
//                not find.
const LINUX_ROWS = [
  ['def0', 'VS Code', 'code'],
  ['def1', 'Cursor', 'cursor'],
  ['def2', 'Antigravity', 'antigravity'],
  ['def3', 'Codex', 'codex'],
  ['def4', 'Windsurf', 'windsurf'],
  ['def6', 'IntelliJ', 'idea'],
  ['def8', 'Text Editor', 'edit'],
  ['def9', 'Edge', 'msedge'],
  ['def10', 'Chrome', 'chrom'],
];

// A fresh copy each time, so that no caller can change the defaults for everyone else.
export function defaultRegistered(platform) {
  const rows = platform === 'linux' ? LINUX_ROWS : DEFAULT_ROWS;
  return rows.map(([id, name, match]) => ({ id, name, match, enabled: true }));
}

// What the settings window suggests as a match for a program typed in by hand.
export function matchExample(platform) {
  return platform === 'linux' ? LINUX_ROWS[0][2] : DEFAULT_ROWS[0][2];
}

// The list stored as text: { list } when the text is a JSON array, else { list: null, reason }
// with a short reason for the user. The text is never echoed into the reason: it can be huge.
export function readRegistered(text) {
  if (typeof text !== 'string' || text === '') return { list: null, reason: t('내용 없음') };
  let list;
  try {
    // An editor on Windows may put a byte-order mark first; it is no part of the list.
    list = JSON.parse(text.charCodeAt(0) === 0xfeff ? text.slice(1) : text);
  } catch {
    return { list: null, reason: t('JSON 형식 오류') };
  }
  return Array.isArray(list) ? { list } : { list: null, reason: t('JSON 배열이 아님') };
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
