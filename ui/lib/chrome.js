// The bar's buttons, the wheel over the tab strip, the window's own events and dragging.
import { currentWindow, errorText, getWindow, invoke } from './native.js';
import { t } from './i18n.js';

export function installChromeActions(ctx) {
  async function dockSide(mode) {
    try {
      await invoke('dock_side', { mode });
    } catch (e) {
      ctx.setHint(t('도킹 오류: {0}', errorText(e)));
      return;
    }
    ctx.follow();
    ctx.saveState();
  }

  async function minimizeOthers() {
    try {
      await invoke('minimize_others', { keep: [] });
    } catch (e) {
      ctx.setHint(t('최소화 오류: {0}', errorText(e)));
    }
  }

  async function openSettings() {
    try {
      const w = await getWindow('settings');
      if (!w) {
        ctx.setHint(t('설정 창을 찾을 수 없습니다.'));
        return;
      }
      await w.show();
      await w.focus();
    } catch (e) {
      ctx.setHint(t('설정 열기 오류: {0}', errorText(e)));
    }
  }

  async function toggleMaximize() {
    try {
      await currentWindow().toggleMaximize();
    } catch {
      return;
    }
    // The end-of-resize step then folds the bar back to its height at the maximised width.
    ctx.follow();
  }

  Object.assign(ctx, { dockSide, minimizeOthers, openSettings, toggleMaximize });
}

export function connectButtons(ctx) {
  const on = (id, fn) => ctx.doc.getElementById(id)?.addEventListener('click', fn);
  on('dockL', () => ctx.dockSide('left'));
  on('dockT', () => ctx.dockSide('full'));
  on('dockR', () => ctx.dockSide('right'));
  on('minothers', () => ctx.minimizeOthers());
  on('mode', () => ctx.toggleMode());
  on('gear', () => ctx.openSettings());
  on('plus', () => ctx.openNewBar());
  on('min', () => Promise.resolve().then(() => currentWindow().minimize()).catch(() => {}));
  on('max', () => ctx.toggleMaximize());
  on('close', () => ctx.closeBar());
}

// The vertical wheel scrolls the tab strip sideways.
export function installWheel(ctx) {
  const strip = ctx.doc.getElementById('tabs');
  strip?.addEventListener(
    'wheel',
    (e) => {
      if (e.deltaY === 0) return;
      strip.scrollLeft += e.deltaY;
      e.preventDefault();
    },
    { passive: false },
  );
}

export function installWindowEvents(ctx) {
  const win = currentWindow();
  const ignore = () => {};
  Promise.resolve()
    .then(() =>
      win.onMoved(() => {
        if (ctx.state.dragging) return;
        ctx.follow();
        ctx.saveState();
      }),
    )
    .catch(ignore);
  Promise.resolve()
    .then(() => win.onResized(() => ctx.onResizeEvent()))
    .catch(ignore);
}

const NOT_A_DRAG_SURFACE = '.tab, .tbtn, .wbtn, .dock, input, select, a';

// Elsewhere than on macOS the page moves the bar itself: the system's modal drag loop held the
// main thread and froze the program. Nothing else is exchanged with the native side meanwhile.
export function installDrag(ctx) {
  const { doc, state } = ctx;
  const bar = doc.querySelector('.tabbar');
  if (!bar) return;
  if (ctx.isMac) {
    for (const el of [bar, doc.querySelector('.grip'), doc.getElementById('tabs')]) {
      el?.setAttribute('data-drag-region', '');
    }
    return;
  }
  const nextFrame = ctx.win.requestAnimationFrame?.bind(ctx.win) ?? ((fn) => setTimeout(fn, 16));
  let pointerId = null;

  const release = () => {
    if (pointerId === null) return;
    try {
      bar.releasePointerCapture(pointerId);
    } catch {
      /* capture already gone */
    }
    pointerId = null;
  };

  bar.addEventListener('pointerdown', (e) => {
    if (e.button !== 0 || state.dragging) return;
    if (e.target?.closest?.(NOT_A_DRAG_SURFACE)) return;
    state.dragging = true;
    pointerId = e.pointerId ?? null;
    try {
      if (pointerId !== null) bar.setPointerCapture(pointerId);
    } catch {
      /* moves are still delivered while over the bar */
    }
    invoke('begin_bar_drag').catch((err) => {
      ctx.logEvent('ERROR', `begin_bar_drag: ${errorText(err)}`);
      state.dragging = false;
      release();
    });
  });

  bar.addEventListener('pointermove', () => {
    if (!state.dragging || state.dragMoveQueued) return;
    state.dragMoveQueued = true;
    nextFrame(() => {
      state.dragMoveQueued = false;
      if (state.dragging) invoke('bar_drag_move').catch(() => {});
    });
  });

  const end = () => {
    if (!state.dragging) return;
    state.dragging = false;
    release();
    ctx.follow();
    ctx.saveState();
  };
  bar.addEventListener('pointerup', end);
  bar.addEventListener('pointercancel', end);
}
