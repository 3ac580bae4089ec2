// The attached window survives a restart of the program: each bar keeps a durable record of the
// window it holds, and at its next start takes that window back (or, after a login, the same
// program's new window) as a click on its tab would.
import { errorText, invoke } from './native.js';
import { NEW_WINDOW_MS, chooseRestore, makeRecord, parseRecord, recordKey } from './attachment_record.js';

export function installAttachRestore(ctx) {
  const { store, state } = ctx;
  const key = recordKey(ctx.label);
  // Set at the bar's first read of the window list; done once the record has had its chance.
  const restore = { atStart: null, startedAt: 0, done: false, timer: null };

  const ownRecord = () => parseRecord(store.get(key));
  const otherRecords = () =>
    ['main', ...ctx.loadBars()]
      .filter((l) => l !== ctx.label)
      .map((l) => parseRecord(store.get(recordKey(l))))
      .filter(Boolean);
  const listed = (hwnd) => state.lastSource?.windows?.find((w) => w && w.hwnd === hwnd) ?? null;

  // After each attach of this bar: what the next start needs to take the window back.
  async function recordAttachment(hwnd) {
    const win = listed(hwnd) ?? { ...state.tabs.get(hwnd), hwnd };
    let place = null;
    try {
      place = await invoke('original_place', { hwnd });
    } catch (e) {
      ctx.logEvent('WARN', `original_place failed hwnd=${hwnd}: ${errorText(e)}`);
    }
    // Another attach or a detach may have come while the place was asked for.
    if (state.activeHwnd !== hwnd || !state.attached) return;
    store.set(key, JSON.stringify(makeRecord(win, place, ctx.now())));
  }

  // The bar let go of its window by the user's doing (moved away, closed from the tab, the bar
  // closed): nothing is taken back for it. A window that merely disappears keeps its record,
  // since at a logout the windows close before the program does.
  function forgetAttachment() {
    if (store.get(key)) store.set(key, '');
  }

  // The held window's title as it is now: after a login its new window is known by it.
  function keepTitleCurrent(windows) {
    if (!state.attached || state.activeHwnd === null) return;
    const record = ownRecord();
    const win = windows.find((w) => w && w.hwnd === state.activeHwnd);
    if (!record || !win || record.hwnd !== win.hwnd || record.title === win.title) return;
    store.set(key, JSON.stringify({ ...record, title: win.title ?? '' }));
  }

  function finish(reason) {
    restore.done = true;
    clearTimeout(restore.timer);
    if (reason) {
      forgetAttachment();
      ctx.logEvent('INFO', `attachment not restored: bar=${ctx.label} (${reason})`);
    }
  }

  // At every read of the window list that changed the tabs, until the record has had its chance.
  function considerRestore(windows) {
    keepTitleCurrent(windows);
    if (restore.done) return;
    const first = restore.atStart === null;
    if (first) {
      restore.atStart = new Set(windows.filter(Boolean).map((w) => w.hwnd));
      restore.startedAt = ctx.now();
    }
    const record = ownRecord();
    if (!record) {
      finish(null);
      ctx.logEvent('INFO', `no attachment to restore: bar=${ctx.label}`);
      return;
    }
    // The user chose a window before the restore did: the choice stands.
    if (state.attached || state.attaching > 0) {
      finish(null);
      return;
    }
    const choice = chooseRestore({
      record,
      others: otherRecords(),
      windows: windows.filter((w) => w && state.tabs.has(w.hwnd)),
      atStart: restore.atStart,
      elapsedMs: ctx.now() - restore.startedAt,
    });
    if (choice?.take !== undefined) {
      finish(null);
      take(choice.take, choice.how, choice.how === 'same window' ? record.place : null);
    } else if (choice?.drop) {
      finish(choice.drop);
    } else if (first) {
      ctx.logEvent('INFO', `restoring attachment: bar=${ctx.label} waiting for a new window`);
      // No read of the list may come when nothing changes: the record goes all the same.
      restore.timer = setTimeout(() => {
        if (!restore.done) finish('no window of the program came back in time');
      }, NEW_WINDOW_MS + 1);
      ctx.timers?.push(restore.timer);
    }
  }

  // The window's own place before the bar first took it goes along, so that the put-back still
  // knows it.
  async function take(hwnd, how, place) {
    if (await ctx.onTabClick(hwnd, place)) {
      ctx.logEvent('INFO', `restored attachment: bar=${ctx.label} hwnd=${hwnd} (${how})`);
    } else {
      ctx.logEvent('WARN', `attachment not restored: bar=${ctx.label} hwnd=${hwnd} (the placement failed)`);
    }
  }

  Object.assign(ctx, { recordAttachment, forgetAttachment, considerRestore });
}
