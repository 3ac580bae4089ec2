// The tab model: polling the window list, the registered-program cache, the detection mode,
// the icon cache and rendering into the strip.
import { applyStyleVars, barStyleVars, barThemeFor } from '../themes.js';
import { HINT_HOLD_MS } from './bar_context.js';
import { errorText, invoke } from './native.js';
import { defaultRegistered, readRegistered } from './registered.js';
import { buildTabs, nextTabOrder, sameTabSource } from './tab_model.js';
import { moveItem } from './tab_reorder.js';
import { createTabElement, tabClassName, updateTabElement } from './tab_strip.js';
import { N_, t } from './i18n.js';

const HINT_NONE_ALL = N_('표시할 창이 없습니다.');
const HINT_NONE_REGISTERED = N_('등록된 프로그램의 실행 창이 없습니다. (≡ 버튼으로 전체 모드 전환 가능)');
// How often a bar asks for the window list on its own. The native side pushes every change of
// the windows, and pushes again to a bar that has not read the list since, so this is only the
// net under both.
export const SAFETY_LIST_MS = 30000;

// The file's text is the user's own list: a text this page cannot use is left as it is and
// the page runs on what it has, saying so in the hint until a later read gives a usable list.
const REASON_MAX = 80;
function fileProblemHint(onCache, reason) {
  const flat = reason.replace(/\s+/g, ' ').trim();
  const short = flat.length > REASON_MAX ? `${flat.slice(0, REASON_MAX - 1)}…` : flat;
  return onCache
    ? t('registered.json을 읽을 수 없어 저장된 목록으로 실행 중입니다: {0}', short)
    : t('registered.json을 읽을 수 없어 기본 목록으로 실행 중입니다: {0}', short);
}

export function installTabs(ctx) {
  const { doc, store, state } = ctx;

  // The list can run to megabytes and is asked for at every poll: each distinct text is
  // parsed once.
  let memo = { text: null, read: readRegistered(null) };
  function readOnce(text) {
    if (text !== memo.text) memo = { text, read: readRegistered(text) };
    return memo.read;
  }

  let fileProblem = null; // the hint while the file's list cannot be used
  let loggedProblem = null;
  let memoryDefaults = null;

  function fileUnusable(reason) {
    const onCache = readOnce(store.get('tc.registered')).list !== null;
    fileProblem = fileProblemHint(onCache, reason);
    if (loggedProblem !== reason) {
      loggedProblem = reason;
      const source = onCache ? 'cached' : 'default';
      ctx.logEvent('WARN', `registered.json not used, running on the ${source} list: ${reason}`);
    }
    ctx.setHint(fileProblem);
  }

  function fileUsable() {
    fileProblem = null;
    loggedProblem = null;
  }

  function loadRegistered() {
    const { list } = readOnce(store.get('tc.registered'));
    if (list) return list;
    // Defaults written to the cache would become the durable list at the next start without
    // a file, so they stay in memory while the user's file is unusable.
    if (fileProblem) {
      memoryDefaults ??= defaultRegistered(ctx.platform);
      return memoryDefaults;
    }
    const text = JSON.stringify(defaultRegistered(ctx.platform));
    store.set('tc.registered', text);
    return readOnce(text).list;
  }

  // Takes non-empty file text into the cache when it is a list; anything else keeps the cache.
  function adoptFileText(text) {
    const { list, reason } = readOnce(text);
    if (!list) {
      fileUnusable(reason);
      return;
    }
    fileUsable();
    if (store.get('tc.registered') !== text) store.set('tc.registered', text);
  }

  async function readFile() {
    const text = await invoke('get_registered');
    if (typeof text !== 'string') throw new Error('get_registered gave no text');
    return text;
  }

  async function hydrateRegistered() {
    let text;
    try {
      text = await readFile();
    } catch (e) {
      fileUnusable(errorText(e));
      return;
    }
    if (text !== '') {
      adoptFileText(text);
      return;
    }
    // No file yet: the cache becomes the durable list. A cache that is not a list would
    // only make the file unreadable for every page, so the defaults go in its place.
    fileUsable();
    const cached = store.get('tc.registered');
    const data = readOnce(cached).list ? cached : JSON.stringify(defaultRegistered(ctx.platform));
    if (data !== cached) store.set('tc.registered', data);
    try {
      await invoke('set_registered', { data });
    } catch {
      /* the page runs on its cache */
    }
  }

  async function refreshRegistered() {
    try {
      const text = await readFile();
      if (text !== '') adoptFileText(text);
      else fileUsable();
    } catch (e) {
      fileUnusable(errorText(e));
    }
    await poll();
  }

  const getMode = () => (store.get('tc.mode') === 'all' ? 'all' : 'registered');

  function updateModeBtn() {
    const btn = doc.getElementById('mode');
    if (!btn) return;
    const all = getMode() === 'all';
    const text = all ? '≡' : '★';
    const title = all ? t('감지 모드: 전체 창 (클릭 → 등록만)') : t('감지 모드: 등록된 프로그램만 (클릭 → 전체)');
    if (btn.textContent !== text) btn.textContent = text;
    if (btn.title !== title) btn.title = title;
    if (btn.classList.contains('all') !== all) btn.classList.toggle('all', all);
  }

  function setMode(m) {
    store.set('tc.mode', m);
    updateModeBtn();
  }

  function currentTheme() {
    return barThemeFor({
      themeMode: store.get('tc.themeMode'),
      themeId: store.get('tc.theme'),
      label: ctx.label,
    });
  }

  function applyTheme() {
    applyStyleVars(doc.documentElement, barStyleVars(currentTheme(), store.get('tc.weight')));
  }

  // One program's windows share an icon; one interpreter's programs (same path) need not.
  const iconKey = (tab) => (tab.path || tab.appId ? `${tab.path}\n${tab.appId ?? ''}` : null);

  function ensureIcon(tab) {
    const key = iconKey(tab);
    if (!key || state.iconCache.has(key) || state.iconPending.has(key)) return;
    state.iconPending.add(key);
    invoke('get_icon', { path: tab.path ?? '', appId: tab.appId ?? '' }).then(
      (url) => {
        state.iconCache.set(key, typeof url === 'string' && url !== '' ? url : null);
        state.iconPending.delete(key);
        render();
      },
      () => state.iconPending.delete(key),
    );
  }

  const handlers = {
    press: (hwnd) => {
      state.pendingDown = { hwnd, at: ctx.now(), renders: 0 };
    },
    click: (hwnd) => {
      state.pendingDown = null;
      ctx.onTabClick(hwnd);
    },
    menu: (hwnd) => ctx.showTabMenu(hwnd),
    close: (hwnd) => ctx.closeTarget(hwnd),
    // A drag is not a lost click.
    dragStart: () => {
      state.pendingDown = null;
    },
    drop: (tabs, from, to) => {
      const moved = moveItem(tabs, from, to).map((t) => Number(t.dataset.hwnd));
      const placed = new Set(moved);
      state.tabOrder = [...moved.filter((h) => state.tabs.has(h)), ...state.tabOrder.filter((h) => !placed.has(h))];
      render();
    },
  };

  function renderHint() {
    if (fileProblem) {
      ctx.setHint(fileProblem);
    } else if (state.tabs.size === 0) {
      // A desktop that keeps its native windows from us says so: that is why no tab shows.
      ctx.setHint(state.desktopNote ?? (getMode() === 'all' ? t(HINT_NONE_ALL) : t(HINT_NONE_REGISTERED)));
    } else {
      ctx.setHint('');
    }
  }

  function render() {
    renderHint();
    if (state.pendingDown) state.pendingDown.renders++;

    const strip = doc.getElementById('tabs');
    for (const [hwnd, el] of state.tabNodes) {
      if (!state.tabs.has(hwnd)) {
        el.remove();
        state.tabNodes.delete(hwnd);
      }
    }
    // Walks the strip in tab order, moving an element only where it is out of place, so that a
    // poll that changed nothing touches nothing.
    let cursor = strip.firstElementChild;
    for (const hwnd of state.tabOrder) {
      const tab = state.tabs.get(hwnd);
      if (!tab) continue;
      let el = state.tabNodes.get(hwnd);
      if (!el) {
        el = createTabElement(doc, hwnd, handlers);
        state.tabNodes.set(hwnd, el);
      }
      if (el === cursor) cursor = cursor.nextElementSibling;
      else strip.insertBefore(el, cursor);
      updateTabElement(el, {
        className: tabClassName(hwnd, state),
        label: tab.label,
        part: tab.part,
        iconUrl: iconKey(tab) ? state.iconCache.get(iconKey(tab)) : null,
      });
      ensureIcon(tab);
    }
  }

  // One poll at a time: a change pushed while one runs makes exactly one more, after it.
  async function poll() {
    if (state.listHeld) return; // the first poll of the page's start comes in its turn
    if (state.polling) {
      state.pollAgain = true;
      return;
    }
    state.polling = true;
    try {
      do {
        state.pollAgain = false;
        await pollOnce();
      } while (state.pollAgain);
    } finally {
      state.polling = false;
    }
    if (state.refreshAgain) refresh();
  }

  async function pollOnce() {
    if (state.dragging) return;
    let windows;
    try {
      windows = await invoke('list_windows');
    } catch (e) {
      ctx.setHint(t('창 조회 오류: {0}', errorText(e)));
      // Asked again while it fails, as often as an action's error is shown.
      clearTimeout(state.retryTimer);
      state.retryTimer = setTimeout(poll, HINT_HOLD_MS);
      return;
    }
    show(windows);
    await ctx.detectDetach();
  }

  // The settings window changed the theme, the mode or the list in the storage the pages share:
  // shown at once from the window list the page has, without asking the native side. A poll in
  // flight may have drawn before the change landed, so the refresh waits for it and comes after.
  function refresh() {
    if (state.polling) {
      state.refreshAgain = true;
      return;
    }
    state.refreshAgain = false;
    if (state.dragging || !state.lastSource) return;
    show(state.lastSource.windows);
  }

  function show(windows) {
    applyTheme();
    updateModeBtn();
    const mode = getMode();
    const registered = mode === 'registered' ? loadRegistered() : null;
    // The safety poll mostly finds what the last one found: the tabs stay as they are; the hint
    // is brought back from whatever error text an action left there, and failed icons are asked
    // for again.
    const last = state.lastSource;
    if (last && last.mode === mode && last.registered === registered && sameTabSource(last.windows, windows)) {
      renderHint();
      for (const tab of state.tabs.values()) ensureIcon(tab);
    } else {
      state.lastSource = { windows, mode, registered };
      state.tabs = buildTabs(windows, mode, registered);
      state.tabOrder = nextTabOrder(state.tabOrder, state.tabs);
      if (state.activeHwnd !== null && !state.tabs.has(state.activeHwnd)) {
        state.activeHwnd = null;
        state.attached = false;
        state.lastRect = null;
      }
      render();
      ctx.considerRestore(windows);
    }
  }

  function toggleMode() {
    setMode(getMode() === 'all' ? 'registered' : 'all');
    return poll();
  }

  Object.assign(ctx, {
    loadRegistered,
    hydrateRegistered,
    refreshRegistered,
    getMode,
    setMode,
    toggleMode,
    updateModeBtn,
    currentTheme,
    applyTheme,
    ensureIcon,
    render,
    poll,
    refresh,
    renderHint,
  });
}
