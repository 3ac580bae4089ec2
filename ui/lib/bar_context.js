// The state of one bar page and the two helpers every part of it uses: the log and the hint.
import { persistValue } from './durable_state.js';
import { errorText, invoke } from './native.js';
import { createStore } from './store.js';

// How long an action's error stays in the hint when no push brings a poll sooner.
export const HINT_HOLD_MS = 1200;

export function createBarContext({ doc, win, storage, label, platform, now = () => Date.now() }) {
  // What the native hint line shows; unknown at first (a reloaded page may find an old text there).
  let shownHint = null;
  let hintTimer = null;
  // Every page line carries the window label; a lost log line must never break the page.
  const logEvent = (level, msg) => invoke('log_event', { level, msg: `[${label}] ${msg}` }).catch(() => {});
  const ctx = {
    doc,
    win,
    label,
    platform,
    isMac: platform === 'mac',
    isMain: label === 'main',
    store: createStore(
      storage,
      persistValue((e) => logEvent('WARN', `page-state.json not written: ${errorText(e)}`)),
    ),
    now,
    state: {
      // tab model
      tabs: new Map(),
      tabOrder: [],
      lastSource: null, // what the tabs were last built from
      // Until the page has read the registered file (and, on the main bar, the warm-up gate has
      // opened), nothing is polled or drawn from the window list.
      listHeld: false,
      polling: false,
      pollAgain: false, // a push came while a poll ran
      refreshAgain: false, // a change from another page came while a poll ran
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
      attaching: 0,
      movedWhileAttaching: false,
      resizeTimer: null,
      // bar session and chrome
      dragging: false,
      dragMoveQueued: false,
      saveTimer: null,
      // why this desktop shows no tabs, when it keeps its own windows from us
      desktopNote: null,
    },
    logEvent,
    // The page keeps the text in #hint; the line the user sees is a window of its own below the
    // bar, since the bar's window ends where the bar does.
    setHint(text) {
      const el = doc.getElementById('hint');
      if (el && el.textContent !== text) el.textContent = text;
      if (shownHint === text) return;
      shownHint = text;
      // A text of the moment (an action's error) stays until the next poll renders the bar; no
      // push may come while the windows stay as they are, so that poll comes after a while.
      clearTimeout(hintTimer);
      if (text) hintTimer = setTimeout(() => ctx.poll?.(), HINT_HOLD_MS);
      invoke('show_hint', { text }).catch(() => {
        if (shownHint === text) shownHint = null; // asked again at the next hint
      });
    },
  };
  return ctx;
}
