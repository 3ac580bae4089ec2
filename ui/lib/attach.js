// Attaching a window below the bar, keeping it there while the bar moves, noticing when the
// user takes it away, and the tab's close mark.
import { errorText, invoke } from './native.js';
import { movedBeyond } from './geometry.js';
import { programOptions, registrationFor } from './registered.js';
import { N_, t } from './i18n.js';

export const ACCESS_DENIED_HINT = N_(
  "⚠ 관리자 권한으로 실행된 창이라 제어 불가 — ⚙ 설정 → '관리자 권한으로 재실행'",
);

export function isAccessDenied(err) {
  const text = errorText(err);
  // i18n: matched in an error, never shown
  return text.includes('0x80070005') || text.includes('거부') || text.includes('denied');
}

const FOLLOW_DELAY_MS = 24;
const SETTLE_MS = 120;
// Long enough for a window manager to rehome the windows of a monitor that is gone and for the
// bar to move off it.
export const MONITORS_SETTLE_MS = 1500;

export function installAttach(ctx) {
  const { state } = ctx;

  // Any enabled record decides, in either detection mode; no record gives the defaults.
  const progOptionsFor = (processName) =>
    programOptions(registrationFor(processName, ctx.loadRegistered()));

  const failureHint = (e, say) => (isAccessDenied(e) ? t(ACCESS_DENIED_HINT) : say(errorText(e)));

  // original: where the window stood before the bar first took it, when a restart took it back
  // (this run has not seen that place). True once the window is attached.
  async function onTabClick(hwnd, original = null) {
    const tab = state.tabs.get(hwnd);
    const opts = progOptionsFor(tab?.process);
    ctx.logEvent('INFO', `tab click hwnd=${hwnd} label='${tab ? tab.label : '?'}' size=${opts.sizeMode}`);
    state.placing++;
    state.attaching++;
    state.movedWhileAttaching = false;
    try {
      const args = { target: hwnd, sizeMode: opts.sizeMode, align: opts.align };
      if (original) args.original = original;
      const rect = await invoke('attach_below', args);
      state.lastRect = rect ?? null;
      state.activeSizeMode = opts.sizeMode;
      state.activeAlign = opts.align;
      state.activeHwnd = hwnd;
      state.attached = true;
      ctx.render();
      // The bar moved while the window was being placed below where it was: place it again.
      if (state.movedWhileAttaching) follow();
      ctx.recordAttachment(hwnd);
      return true;
    } catch (e) {
      ctx.logEvent('ERROR', `attach_below failed hwnd=${hwnd}: ${errorText(e)}`);
      ctx.setHint(failureHint(e, (why) => t('배치 오류: {0}', why)));
      return false;
    } finally {
      state.placing--;
      state.attaching--;
    }
  }

  async function closeTarget(hwnd) {
    const tab = state.tabs.get(hwnd);
    const opts = progOptionsFor(tab?.process);
    ctx.logEvent('INFO', `close click hwnd=${hwnd} action=${opts.closeAction} proc=${tab ? tab.process : '?'}`);
    // Let go first, so that no follow grabs the window while it closes or minimises.
    if (state.activeHwnd === hwnd) {
      ctx.forgetAttachment();
      state.activeHwnd = null;
      state.attached = false;
      state.lastRect = null;
    }
    state.tabs.delete(hwnd);
    state.lastSource = null; // the next poll builds the tabs again, and brings this one back if listed
    state.tabOrder = state.tabOrder.filter((h) => h !== hwnd);
    ctx.render();
    try {
      await invoke(opts.closeAction === 'minimize' ? 'minimize_window' : 'close_window', { hwnd });
    } catch (e) {
      ctx.logEvent('ERROR', `close action failed hwnd=${hwnd}: ${errorText(e)}`);
      ctx.setHint(failureHint(e, (why) => t('닫기 오류: {0}', why)));
    }
  }

  // Move and resize events come in bursts: one placement per burst, 24 ms after its start.
  function follow() {
    if (state.dragging) return;
    if (state.attaching > 0) state.movedWhileAttaching = true;
    if (!state.attached || state.activeHwnd === null) return;
    if (state.followQueued) return;
    state.followQueued = true;
    setTimeout(() => {
      state.followQueued = false;
      if (!state.attached || state.activeHwnd === null) return;
      const target = state.activeHwnd;
      state.placing++;
      invoke('follow_below', { target, sizeMode: state.activeSizeMode, align: state.activeAlign })
        .then(
          (rect) => {
            // A reply for a window that is no longer the attached one must not become the
            // reference of the one that is.
            if (rect && state.activeHwnd === target) state.lastRect = rect;
          },
          () => {},
        )
        .finally(() => state.placing--);
    }, FOLLOW_DELAY_MS);
  }

  async function detectDetach() {
    if (!state.attached || state.activeHwnd === null || !state.lastRect) return;
    // While a placement is pending the window is on its way and its rectangle says nothing
    // about the user; the next poll checks again.
    if (state.followQueued || state.placing > 0 || state.monitorsSettling) return;
    const hwnd = state.activeHwnd;
    const ref = state.lastRect;
    let rect;
    try {
      rect = await invoke('get_window_rect', { hwnd });
    } catch {
      return;
    }
    if (!rect) return;
    if (
      state.activeHwnd !== hwnd ||
      state.lastRect !== ref ||
      !state.attached ||
      state.placing > 0 ||
      state.monitorsSettling
    )
      return;
    if (movedBeyond(rect, ref)) {
      state.attached = false;
      ctx.forgetAttachment();
      ctx.render();
    }
  }

  async function settleSize() {
    state.resizeTimer = null;
    // Folds a bar that the system snapped or maximised back to its height, keeping its left
    // edge and width, so that the space below becomes the attached window's place.
    await invoke('collapse_self').catch(() => {});
    follow();
    ctx.saveState();
  }

  function onResizeEvent() {
    clearTimeout(state.resizeTimer);
    state.resizeTimer = setTimeout(settleSize, SETTLE_MS);
  }

  // A window manager moves the windows of a monitor that is gone on its own, before the bar has
  // moved off it: that is not the user taking the window away. Nothing is detached until the
  // monitors have settled, and the attached window then goes back below the bar.
  function onMonitorsChanged() {
    state.monitorsSettling = true;
    clearTimeout(state.monitorsTimer);
    state.monitorsTimer = setTimeout(() => {
      state.monitorsSettling = false;
      follow();
    }, MONITORS_SETTLE_MS);
  }

  Object.assign(ctx, {
    progOptionsFor,
    onTabClick,
    closeTarget,
    follow,
    detectDetach,
    onResizeEvent,
    settleSize,
    onMonitorsChanged,
  });
}
