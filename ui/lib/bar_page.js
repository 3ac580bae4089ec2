// One tab-bar page: its parts put together, and the order in which it starts.
import { alignedInterval } from './aligned_timer.js';
import { installAttach } from './attach.js';
import { installAttachRestore } from './attach_restore.js';
import { createBarContext } from './bar_context.js';
import { connectButtons, installChromeActions, installDrag, installWheel, installWindowEvents } from './chrome.js';
import { loadDurableState } from './durable_state.js';
import { installClickLoss, installErrorCapture, installFocusLog, startHeartbeat } from './diagnostics.js';
import { applyHotkeys, installHotkeys } from './hotkeys.js';
import { errorText, invoke, listen, pageReady } from './native.js';
import { installSession } from './session.js';
import { maybeCheckUpdate, maybePromptAccessibility } from './startup_checks.js';
import { installTabMenu } from './tab_menu.js';
import { SAFETY_LIST_MS, installTabs } from './tabs.js';
import { warmupGate } from './warmup.js';

const UPDATE_CHECK_DELAY_MS = 4000;
const RESERVE_AFTER_MS = [800, 2500];

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export function createBarPage(env) {
  const ctx = createBarContext(env);
  installTabs(ctx);
  installAttach(ctx);
  installAttachRestore(ctx);
  installTabMenu(ctx);
  installSession(ctx);
  installChromeActions(ctx);
  ctx.timers = [];

  ctx.start = async function start() {
    const { doc, isMain, isMac } = ctx;
    ctx.state.listHeld = true;
    doc.addEventListener('contextmenu', (e) => e.preventDefault());
    ctx.logEvent('INFO', 'bar ready');
    installErrorCapture(ctx);
    ctx.timers.push(startHeartbeat(ctx));
    installClickLoss(ctx);
    invoke('set_no_activate').catch((e) => ctx.logEvent('ERROR', `set_no_activate call failed: ${errorText(e)}`));
    installFocusLog(ctx);
    // The pages share page storage: the first of them fills it from the durable copy before any
    // of them reads it (the others are made later).
    if (isMain) await loadDurableState(ctx.store);
    ctx.applyTheme();
    ctx.updateModeBtn();
    connectButtons(ctx);
    // Once the bar has been drawn, the program may make the windows it held back for it.
    const soon = (fn) => setTimeout(fn, 0);
    const afterPaint = (fn) => (ctx.win?.requestAnimationFrame ? ctx.win.requestAnimationFrame(() => soon(fn)) : soon(fn));
    afterPaint(() => Promise.resolve().then(pageReady).catch(() => {}));

    // Only the main bar restores the others, and only once the machine has calmed down.
    if (isMain) {
      await warmupGate({
        invoke,
        sleep,
        now: ctx.now,
        setHint: ctx.setHint,
        log: ctx.logEvent,
        isMac,
      });
      ctx.restoreSession();
      if (isMac) maybePromptAccessibility(ctx);
      ctx.timers.push(setTimeout(() => maybeCheckUpdate(ctx), UPDATE_CHECK_DELAY_MS));
    }

    installWheel(ctx);
    installWindowEvents(ctx);
    installDrag(ctx);

    await ctx.hydrateRegistered();
    const ignore = () => {};
    Promise.resolve()
      .then(() => listen('registered-changed', () => ctx.refreshRegistered()))
      .catch(ignore);
    // One tray request makes one bar: only the main bar answers it.
    if (isMain) {
      Promise.resolve()
        .then(() => listen('tray-new-bar', () => ctx.openNewBar()))
        .catch(ignore);
    }

    installHotkeys(ctx);
    // The keys are the program's, not one bar's: the main bar grabs them as the user chose.
    if (isMain) applyHotkeys(ctx.store).catch((e) => ctx.logEvent('ERROR', `hotkeys: ${errorText(e)}`));

    // The native side says when windows change; the poll stays as the safety net.
    Promise.resolve()
      .then(() => listen('windows-changed', () => ctx.poll()))
      .catch(ignore);
    Promise.resolve()
      .then(() => listen('monitors-changed', () => ctx.onMonitorsChanged()))
      .catch(ignore);
    Promise.resolve()
      .then(() =>
        listen('desktop-note', (note) => {
          if (typeof note !== 'string' || ctx.state.desktopNote === note) return;
          ctx.state.desktopNote = note;
          ctx.render();
        }),
      )
      .catch(ignore);
    ctx.state.listHeld = false;
    ctx.poll();
    ctx.timers.push(alignedInterval(ctx.win?.__lumbrexTest?.pollMs ?? SAFETY_LIST_MS, () => ctx.poll()));
    // Another page (the settings window) changed what the pages share.
    ctx.win?.addEventListener?.('storage', () => ctx.refresh());
    // A bar restored at the top of the screen gets its reservation back without a click; the
    // second call catches a slow restore of its position.
    for (const ms of RESERVE_AFTER_MS) {
      ctx.timers.push(setTimeout(() => invoke('reserve_if_docked').catch(ignore), ms));
    }
  };

  // Ends every timer of the page (tests, and a page that is being torn down).
  ctx.stop = function stop() {
    for (const t of ctx.timers) {
      if (typeof t === 'function') {
        t();
      } else {
        clearTimeout(t);
        clearInterval(t);
      }
    }
    ctx.timers = [];
  };

  return ctx;
}
