// The state of one bar page and the two helpers every part of it uses: the log and the hint.
import { createStore } from './store.js';
import { invoke } from './native.js';

export function createBarContext({ doc, win, storage, label, platform, now = () => Date.now() }) {
  const ctx = {
    doc,
    win,
    label,
    platform,
    isMac: platform === 'mac',
    isMain: label === 'main',
    store: createStore(storage),
    now,
    state: {
      // tab model
      tabs: new Map(),
      tabOrder: [],
      lastSource: null, // what the tabs were last built from
      tabNodes: new Map(),
      activeHwnd: null,
      attached: false,
      lastRect: null,
      pendingDown: null,
      iconCache: new Map(),
      iconPending: new Set(),
      // attach and follow
      activeSizeMode: 'fill',
      activeAlign: 'left',
      followQueued: false,
      placing: 0,
      resizeTimer: null,
      // bar session and chrome
      dragging: false,
      dragMoveQueued: false,
      saveTimer: null,
      // why this desktop shows no tabs, when it keeps its own windows from us
      desktopNote: null,
    },
    // Every page line carries the window label; a lost log line must never break the page.
    logEvent(level, msg) {
      invoke('log_event', { level, msg: `[${label}] ${msg}` }).catch(() => {});
    },
    setHint(text) {
      const el = doc.getElementById('hint');
      if (el && el.textContent !== text) el.textContent = text;
    },
  };
  return ctx;
}
