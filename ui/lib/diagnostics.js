// What the page tells the log about itself: script errors, a heartbeat, focus changes and
// tab clicks that went missing between press and release.
import { createFocusThrottle } from './focus_throttle.js';
import { currentWindow } from './native.js';

const HEARTBEAT_MS = 60000;

export function installErrorCapture(ctx) {
  ctx.win.addEventListener('error', (e) => {
    ctx.logEvent('ERROR', `js error: ${e.message} @ ${e.filename}:${e.lineno}:${e.colno}`);
  });
  ctx.win.addEventListener('unhandledrejection', (e) => {
    ctx.logEvent('ERROR', `unhandledrejection: ${e.reason}`);
  });
}

// A freeze can then be dated by the last heartbeat in the log.
export function startHeartbeat(ctx) {
  return setInterval(() => ctx.logEvent('DEBUG', 'heartbeat'), HEARTBEAT_MS);
}

export function installClickLoss(ctx) {
  const { state } = ctx;
  ctx.doc.addEventListener(
    'pointerup',
    (e) => {
      const pressed = state.pendingDown;
      if (!pressed) return;
      const tab = e.target?.closest?.('.tab');
      if (!tab || tab.dataset.hwnd !== String(pressed.hwnd)) {
        state.pendingDown = null; // released elsewhere: a drag, not a click
        return;
      }
      // The click, if any, is dispatched right after this release.
      setTimeout(() => {
        if (state.pendingDown !== pressed) return;
        ctx.logEvent(
          'WARN',
          `tab click LOST hwnd=${pressed.hwnd} rendersDuring=${pressed.renders} age=${ctx.now() - pressed.at}ms`,
        );
        state.pendingDown = null;
      }, 0);
    },
    true,
  );
}

// A storm of focus changes must not flood the log or the command channel.
export function installFocusLog(ctx) {
  const throttle = createFocusThrottle(400);
  const handle = (focused) => {
    if (ctx.state.dragging) return;
    const line = throttle.next(Boolean(focused), ctx.now());
    if (line) ctx.logEvent('DEBUG', line);
  };
  return Promise.resolve()
    .then(() => currentWindow().onFocusChanged(handle))
    .catch(() => {});
}
