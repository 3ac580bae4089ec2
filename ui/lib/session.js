// The set of open bars, new bars, closing a bar and saving window positions.
import { parseBars, randomBarLabel, withBar, withoutBar } from './bars_list.js';
import { newBarPosition } from './geometry.js';
import { createWindow, currentWindow, errorText, getWindow, saveWindowState } from './native.js';
import { t } from './i18n.js';

const BAR_OPTIONS = {
  url: 'index.html',
  title: 'Lumbrex',
  width: 900,
  height: 36,
  decorations: false,
  alwaysOnTop: true,
  resizable: true,
  focus: false, // bars created in a row must not fight over activation
  skipTaskbar: false,
  visible: true,
};
const RESTORE_GAP_MS = 300;
const SAVE_DEBOUNCE_MS = 400;
const SAVE_AFTER_NEW_BAR_MS = 700;
const STATE_SIZE_AND_POSITION = 3;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export function installSession(ctx) {
  const { store, state } = ctx;

  const loadBars = () => parseBars(store.get('tc.bars'));
  const saveBars = (list) => store.set('tc.bars', JSON.stringify(list));
  const addBar = (label) => saveBars(withBar(loadBars(), label));
  const removeBar = (label) => saveBars(withoutBar(loadBars(), label));

  // Returns once the window exists, without waiting for its page to load.
  async function createBar(label, options = {}) {
    if (await getWindow(label)) return null;
    return createWindow(label, { ...BAR_OPTIONS, ...options });
  }

  async function restoreSession() {
    const labels = loadBars();
    const one = (label) =>
      createBar(label).catch((e) => ctx.logEvent('WARN', `restore ${label} failed: ${errorText(e)}`));
    if (ctx.isMac) {
      await Promise.all(labels.map(one));
      return;
    }
    // Many windows created at once stalled the system over window activation.
    for (let i = 0; i < labels.length; i++) {
      if (i > 0) await sleep(RESTORE_GAP_MS);
      await one(labels[i]);
    }
  }

  async function openNewBar() {
    const label = randomBarLabel();
    let added = false;
    try {
      const win = currentWindow();
      const pos = await win.outerPosition();
      const scale = await win.scaleFactor();
      addBar(label);
      added = true;
      await createBar(label, newBarPosition(pos, scale));
      setTimeout(saveStateNow, SAVE_AFTER_NEW_BAR_MS);
    } catch (e) {
      // A bar that never opened must not come back at the next start.
      if (added) removeBar(label);
      ctx.setHint(t('새 창 오류: {0}', errorText(e)));
    }
  }

  // A bar closed by the user is forgotten; bars still open at quit come back next time.
  async function closeBar() {
    if (ctx.label !== 'main') removeBar(ctx.label);
    ctx.forgetAttachment();
    try {
      await currentWindow().close();
    } catch {
      /* the window is going anyway */
    }
  }

  async function saveStateNow() {
    if (ctx.isMac || state.dragging) return;
    try {
      await saveWindowState(STATE_SIZE_AND_POSITION);
    } catch {
      /* the next save catches up */
    }
  }

  function saveState() {
    if (ctx.isMac || state.dragging) return;
    clearTimeout(state.saveTimer);
    state.saveTimer = setTimeout(() => {
      state.saveTimer = null;
      saveStateNow();
    }, SAVE_DEBOUNCE_MS);
  }

  Object.assign(ctx, {
    loadBars,
    saveBars,
    addBar,
    removeBar,
    createBar,
    restoreSession,
    openNewBar,
    closeBar,
    saveState,
    saveStateNow,
  });
}
