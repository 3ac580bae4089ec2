// Which listed windows become tabs, and the stable order in which the strip shows them.
import { captionAll, captionFor, isOwnWindow } from './labels.js';
import { registrationFor } from './registered.js';

// Whether two answers of the window list make the same tabs: only the fields tabs are made of
// are compared, so a window that merely moved changes nothing.
export function sameTabSource(a, b) {
  if (!Array.isArray(a) || !Array.isArray(b) || a.length !== b.length) return false;
  return a.every((w, i) => {
    const v = b[i];
    return w === v || (w && v && w.hwnd === v.hwnd && w.title === v.title && w.process === v.process && w.path === v.path && w.appId === v.appId);
  });
}

// A map window number -> tab record, in enumeration order. A window number listed twice
// keeps its first place and takes the later values.
export function buildTabs(windows, mode, registered) {
  const tabs = new Map();
  for (const w of Array.isArray(windows) ? windows : []) {
    if (!w || isOwnWindow(w)) continue;
    let caption;
    if (mode === 'all') {
      caption = captionAll(w.process, w.title);
    } else {
      const rec = registrationFor(w.process, registered);
      if (!rec) continue;
      caption = captionFor(rec, w.title);
    }
    tabs.set(w.hwnd, { hwnd: w.hwnd, label: caption.label, part: caption.part, process: w.process, path: w.path, appId: w.appId ?? '' });
  }
  return tabs;
}

// The window list arrives front-most first, which changes whenever another window is raised;
// tabs keep their place while their window stays listed, and new ones go to the end.
export function nextTabOrder(order, tabs) {
  const kept = order.filter((h) => tabs.has(h));
  const seen = new Set(kept);
  for (const h of tabs.keys()) {
    if (!seen.has(h)) {
      kept.push(h);
      seen.add(h);
    }
  }
  return kept;
}
