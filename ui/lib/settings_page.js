// The settings window's page: the registered list with its options, the picker of running
// programs, the other settings (the jump-to-tab keys in hotkey_settings.js), the window
// diagnosis and the links. The window lives for the whole run (closing only hides it), so the
// page re-reads the list and the windows on every focus.
import { applyStyleVars, DEFAULT_WEIGHT, panelStyleVars, THEMES, themeById } from '../themes.js';
import { autostart, currentWindow, emit, errorText, invoke, openUrl } from './native.js';
import { isRegistered, pickerEntries, processHint } from './picker.js';
import { matchExample, programOptions, readRegistered } from './registered.js';
import { addRecord, isRecord, removeRecord, setRecordField, toggleRecord } from './registered_edit.js';
import { siteLabel, siteUrl } from './site_links.js';
import { openUpdateWindow } from './update_window.js';
import { createHotkeySettings } from './hotkey_settings.js';
import { createStore } from './store.js';
import { persistValue } from './durable_state.js';
import { diagnosisRows } from './window_diagnosis.js';
import { N_, nt, t } from './i18n.js';

const OPTION_SELECTS = [
  { field: 'closeAction', label: N_('✕ 동작'), options: [['close', N_('닫기(기본)')], ['minimize', N_('최소화')]] },
  { field: 'sizeMode', label: N_('크기'), options: [['fill', N_('영역 채우기')], ['keep', N_('원래 크기')]] },
  {
    field: 'align',
    label: N_('정렬'),
    options: [
      ['left', N_('좌')],
      ['center', N_('중앙')],
      ['right', N_('우')],
    ],
  },
];
const WEIGHTS = ['400', '500', '600', '700'];

const asText = (v) => (v === undefined || v === null ? '' : String(v));
const ignore = () => {};

export function createSettingsPage({ doc, win, storage, platform }) {
  const store = createStore(
    storage,
    persistValue((e) => log('WARN', `page-state.json not written: ${errorText(e)}`)),
  );
  const $ = (id) => doc.getElementById(id);
  const state = {
    // Why registered.json cannot be used as it is, or null. While it is set the page edits
    // nothing: a save would replace the user's file with this page's copy of the list.
    fileProblem: null,
    site: '',
    icons: new Map(), // application path -> data URL, or null when there is none
    pickerRun: 0,
    diagnosisRun: 0,
    shown: null, // the list text and problem that the cards show now
    saves: 0, // saves begun, to tell a read of the file that a save has overtaken
  };

  function el(tag, className, text) {
    const node = doc.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  function log(level, msg) {
    invoke('log_event', { level, msg: `[settings] ${msg}` }).catch(ignore);
  }

  const hotkeySettings = createHotkeySettings({ $, store, log });

  // An unusable cache is an empty list here; unlike a bar, this page writes no defaults.
  function currentList() {
    return readRegistered(store.get('tc.registered')).list ?? [];
  }

  function applySettingsTheme() {
    applyStyleVars(doc.documentElement, panelStyleVars(themeById(store.get('tc.theme') ?? 'slate')));
  }

  async function hydrateRegistered() {
    // The native side answers in the order it was asked, so a read asked before a save began
    // can bring back the text that save replaces: the cache is newer then, and stays.
    const saves = state.saves;
    let text;
    try {
      text = await invoke('get_registered');
    } catch (e) {
      // The file exists but could not be read: writing now would replace what is in it.
      if (saves === state.saves) state.fileProblem = errorText(e);
      return;
    }
    if (saves !== state.saves) return;
    if (typeof text !== 'string' || text === '') {
      state.fileProblem = null;
      return;
    }
    const { list, reason } = readRegistered(text);
    state.fileProblem = list ? null : reason;
    if (list && store.get('tc.registered') !== text) store.set('tc.registered', text);
  }

  // The bars re-read the file when they hear the event, so it goes out after the write.
  async function saveList(list) {
    const data = JSON.stringify(list);
    state.saves++;
    store.set('tc.registered', data);
    try {
      await invoke('set_registered', { data });
    } catch {
      /* the change lives in this page's cache until the file is read again */
    }
    try {
      await emit('registered-changed', null);
    } catch {
      /* the bars see it at their next read of the file */
    }
  }

  // Applies a change of the list: saves it and redraws what shows the list. Returns the save.
  function commit(next, { picker = false, cards = true } = {}) {
    if (!next || state.fileProblem !== null) return null;
    const saved = saveList(next);
    if (cards) renderList();
    else state.shown = shownKey(); // the control that made the change already shows it
    if (picker) renderPicker();
    if (!$('panelDiagnosis').hidden) renderDiagnosis();
    return saved;
  }

  // ---- registered list ------------------------------------------------------------------

  function optionSelect(rec, at, spec, options) {
    const wrap = el('label', `opt opt-${spec.field}`);
    wrap.append(el('span', 'opt-label', t(spec.label)));
    const select = el('select');
    select.dataset.field = spec.field;
    for (const [value, text] of spec.options) {
      const o = el('option', '', t(text));
      o.value = value;
      select.append(o);
    }
    const value = options[spec.field];
    select.value = spec.options.some(([v]) => v === value) ? value : spec.options[0][0];
    select.addEventListener('change', () => {
      commit(setRecordField(currentList(), rec.id, at, spec.field, select.value), { cards: false });
      if (spec.field === 'sizeMode') dimAlign(select.closest('.card'), select.value);
    });
    wrap.append(select);
    return wrap;
  }

  // The alignment only matters for windows that keep their own size; it stays usable.
  function dimAlign(card, sizeMode) {
    card?.querySelector('.opt-align')?.classList.toggle('dim', sizeMode !== 'keep');
  }

  function card(rec, at) {
    const on = rec.enabled !== false;
    const node = el('div', on ? 'card' : 'card off');
    node.dataset.id = asText(rec.id);

    const main = el('div', 'card-main');
    main.append(el('div', 'card-name', asText(rec.name)), el('div', 'card-match', t('매칭: {0}', asText(rec.match))));

    const opts = el('div', 'card-opts');
    const options = programOptions(rec);
    for (const spec of OPTION_SELECTS) opts.append(optionSelect(rec, at, spec, options));

    const toggle = el('button', on ? 'switch on' : 'switch');
    toggle.type = 'button';
    toggle.title = t('감지 on/off');
    toggle.setAttribute('role', 'switch');
    toggle.setAttribute('aria-checked', String(on));
    toggle.append(el('span', 'knob'));
    toggle.addEventListener('click', () => commit(toggleRecord(currentList(), rec.id, at)));

    const del = el('button', 'del', '🗑');
    del.type = 'button';
    del.title = t('삭제');
    del.addEventListener('click', () => commit(removeRecord(currentList(), rec.id, at), { picker: true }));

    node.append(main, opts, toggle, del);
    dimAlign(node, options.sizeMode);
    return node;
  }

  const shownKey = () => `${state.fileProblem}\n${store.get('tc.registered')}`;

  // A focus that changed nothing leaves the cards alone, so that a select being used (its
  // pop-up can take the focus from the window) is never swapped under the pointer.
  function renderListIfChanged() {
    if (shownKey() !== state.shown) renderList();
  }

  function renderList() {
    state.shown = shownKey();
    const problem = $('listProblem');
    const locked = state.fileProblem !== null;
    problem.hidden = !locked;
    problem.textContent = locked ? t('registered.json을 읽을 수 없어 목록을 바꾸지 않습니다: {0}', state.fileProblem) : '';
    $('panelRegistered').classList.toggle('locked', locked);

    const cards = $('cards');
    const nodes = [];
    currentList().forEach((rec, at) => {
      if (isRecord(rec)) nodes.push(card(rec, at));
    });
    if (nodes.length === 0) nodes.push(el('p', 'empty', t('아직 등록된 프로그램이 없습니다. 아래에서 추가하세요.')));
    cards.replaceChildren(...nodes);
  }

  // ---- picker and process hint ----------------------------------------------------------

  function chipIcon(path) {
    const cached = path ? state.icons.get(path) : null;
    if (cached) {
      const img = el('img', 'chip-ico');
      img.alt = '';
      img.src = cached;
      return img;
    }
    return el('span', 'chip-ico blank');
  }

  function fetchIcon(path) {
    if (!path || state.icons.has(path)) return;
    state.icons.set(path, null);
    invoke('get_icon', { path }).then(
      (url) => {
        if (typeof url !== 'string' || !url.startsWith('data:')) return;
        state.icons.set(path, url);
        for (const chip of $('picker').querySelectorAll('.chip')) {
          if (chip.dataset.path === path) chip.querySelector('.chip-ico').replaceWith(chipIcon(path));
        }
      },
      () => state.icons.delete(path),
    );
  }

  function chip(entry) {
    const node = el('button', entry.registered ? 'chip registered' : 'chip');
    node.type = 'button';
    node.dataset.path = entry.path;
    node.dataset.process = entry.process;
    if (entry.registered) {
      node.title = t('{0} — 이미 등록됨', entry.name);
      node.setAttribute('aria-disabled', 'true');
    } else {
      node.title = t("'{0}' 등록 (매칭: {1})", entry.name, entry.process);
      node.addEventListener('click', () => {
        const list = currentList();
        // A second click before the picker has been redrawn must not register it twice.
        if (isRegistered(entry.process, list)) return;
        commit(addRecord(list, entry.name, entry.process), { picker: true });
      });
    }
    node.append(chipIcon(entry.path), el('span', 'chip-name', entry.name));
    fetchIcon(entry.path);
    return node;
  }

  async function renderPicker() {
    const run = ++state.pickerRun;
    const picker = $('picker');
    let windows;
    try {
      windows = await invoke('list_windows');
    } catch {
      if (run === state.pickerRun) picker.replaceChildren(el('p', 'empty', t('목록을 불러올 수 없습니다.')));
      return;
    }
    if (run !== state.pickerRun) return; // a newer redraw is under way
    const entries = pickerEntries(windows, currentList());
    if (entries.length === 0) picker.replaceChildren(el('p', 'empty', t('표시할 실행 중 프로그램이 없습니다.')));
    else picker.replaceChildren(...entries.map(chip));
    const hint = processHint(windows);
    if (hint !== '') $('processHint').textContent = hint;
  }

  function addManual() {
    const name = $('manualName');
    const match = $('manualMatch');
    const saved = commit(addRecord(currentList(), name.value, match.value), { picker: true });
    if (!saved) return;
    name.value = '';
    match.value = '';
  }

  // ---- other settings -------------------------------------------------------------------

  function renderThemes() {
    const random = store.get('tc.themeMode') === 'random';
    const current = store.get('tc.theme') ?? 'slate';
    $('randomTheme').checked = random;
    const swatches = THEMES.map((t) => {
      const node = el('button', !random && t.id === current ? 'swatch selected' : 'swatch');
      node.type = 'button';
      node.title = t.name;
      node.dataset.theme = t.id;
      const sample = el('span', 'sample');
      sample.style.background = t.bar;
      sample.style.borderColor = t.line;
      const wc = el('span', 'wc');
      wc.style.background = t.wc;
      sample.append(wc);
      node.append(sample, el('span', 'swatch-name', t.name));
      node.addEventListener('click', () => {
        store.set('tc.theme', t.id);
        store.set('tc.themeMode', 'single');
        renderThemes();
        applySettingsTheme();
      });
      return node;
    });
    $('themes').replaceChildren(...swatches);
  }

  function renderWeight() {
    const stored = store.get('tc.weight');
    $('weight').value = WEIGHTS.includes(stored) ? stored : DEFAULT_WEIGHT;
  }

  async function loadAutostart({ keepHint = false } = {}) {
    const box = $('autostart');
    const hint = $('autostartHint');
    try {
      box.checked = Boolean(await autostart().isEnabled());
      box.disabled = false;
      if (!keepHint) hint.textContent = '';
    } catch (e) {
      box.disabled = true;
      hint.textContent = t('자동 실행 상태를 읽을 수 없습니다: {0}', errorText(e));
    }
  }

  async function changeAutostart() {
    const on = $('autostart').checked;
    const hint = $('autostartHint');
    try {
      await (on ? autostart().enable() : autostart().disable());
      hint.textContent = on ? t('등록됨 — 다음 부팅부터 자동 실행됩니다.') : t('해제됨.');
    } catch (e) {
      // The reload ticks the box as it really is; the failure stays in view.
      hint.textContent = t('변경 실패: {0}', errorText(e));
      await loadAutostart({ keepHint: true });
    }
  }

  async function checkUpdate() {
    const status = $('updateStatus');
    const button = $('updateCheck');
    status.classList.remove('error');
    status.textContent = t('확인 중…');
    button.disabled = true;
    let info;
    try {
      info = await invoke('check_update');
    } catch (e) {
      status.textContent = t('확인 실패: {0}', errorText(e));
      status.classList.add('error');
      button.disabled = false;
      return;
    }
    button.disabled = false;
    if (!info?.update_available) {
      status.textContent = t('최신 버전입니다.');
      return;
    }
    status.textContent = t('새 버전 v{0} 있음', info.version ?? '?');
    try {
      await openUpdateWindow(win?.screen);
    } catch (e) {
      log('WARN', `update window not opened: ${errorText(e)}`);
    }
  }

  // ---- window diagnosis -----------------------------------------------------------------

  function diagnosisRow(row) {
    const tr = el('tr', row.isTab ? 'is-tab' : '');
    const title = el('td', 'd-title', row.title || t('(제목 없음)'));
    title.title = row.title;
    const tab = el('td', 'd-tab', row.isTab ? t('예') : t('아니오'));
    const action = el('td', 'd-action');
    if (row.canRegister && state.fileProblem === null) {
      const add = el('button', 'btn small', t('등록'));
      add.type = 'button';
      add.title = t("'{0}' 등록 (매칭: {1})", row.process, row.process);
      add.addEventListener('click', () => {
        const list = currentList();
        if (isRegistered(row.process, list)) return;
        commit(addRecord(list, row.process, row.process), { picker: true });
      });
      action.append(add);
    }
    tr.append(title, el('td', 'd-process', row.process), tab, el('td', 'd-reason', row.reason), action);
    return tr;
  }

  async function renderDiagnosis() {
    const run = ++state.diagnosisRun;
    const status = $('diagStatus');
    let windows;
    try {
      windows = await invoke('diagnose_windows');
    } catch (e) {
      if (run !== state.diagnosisRun) return;
      status.textContent = t('창 목록을 읽을 수 없습니다: {0}', errorText(e));
      $('diagTable').hidden = true;
      return;
    }
    if (run !== state.diagnosisRun) return;
    const mode = store.get('tc.mode') === 'all' ? 'all' : 'registered';
    const rows = diagnosisRows(windows, currentList(), mode);
    const tabs = rows.filter((r) => r.isTab).length;
    status.textContent =
      rows.length === 0
        ? t('관리되는 창이 없습니다.')
        : nt('창 {0}개 중 {1}개가 탭으로 표시됩니다.', '창 {0}개 중 {1}개가 탭으로 표시됩니다.', rows.length, rows.length, tabs);
    $('diagRows').replaceChildren(...rows.map(diagnosisRow));
    $('diagTable').hidden = rows.length === 0;
  }

  // ---- layout, links and window ---------------------------------------------------------

  function showPanel(id) {
    for (const tab of doc.querySelectorAll('.stab')) {
      const active = tab.dataset.panel === id;
      tab.classList.toggle('active', active);
      tab.setAttribute('aria-selected', String(active));
    }
    for (const panel of doc.querySelectorAll('.panel')) panel.hidden = panel.id !== id;
    if (id === 'panelDiagnosis') renderDiagnosis();
  }

  async function loadSite() {
    try {
      const base = await invoke('site_url');
      state.site = typeof base === 'string' ? base : '';
    } catch {
      state.site = '';
    }
    const label = siteLabel(state.site);
    $('siteLink').textContent = label;
    $('siteLink').hidden = label === '';
    $('siteSep').hidden = label === '';
    $('siteLinks').hidden = siteUrl(state.site, '/terms') === null;
  }

  // The page itself never navigates: every address goes to the browser.
  function openSite(path) {
    const url = siteUrl(state.site, path);
    if (url) Promise.resolve().then(() => openUrl(url)).catch(ignore);
  }

  async function showVersion() {
    try {
      $('version').textContent = `v${await invoke('app_version')}`;
    } catch {
      /* the notice keeps its placeholder */
    }
  }

  function hide() {
    Promise.resolve()
      .then(() => currentWindow().hide())
      .catch(ignore);
  }

  async function refresh() {
    await hydrateRegistered();
    applySettingsTheme();
    renderListIfChanged();
    await renderPicker();
    if (!$('panelDiagnosis').hidden) await renderDiagnosis();
  }

  // Installed at once, independent of the start-up: a focus re-reads. (Closing only hides the
  // window; settings_early.js sees to that before any module has loaded.)
  function installWindowHandlers() {
    Promise.resolve()
      .then(() => currentWindow().onFocusChanged((focused) => focused && refresh()))
      .catch(ignore);
  }

  function connectControls() {
    for (const tab of doc.querySelectorAll('.stab')) tab.addEventListener('click', () => showPanel(tab.dataset.panel));
    $('manualAdd').addEventListener('click', addManual);
    $('manualMatch').addEventListener('keydown', (e) => {
      if (e.key === 'Enter') addManual();
    });
    $('randomTheme').addEventListener('change', () => {
      store.set('tc.themeMode', $('randomTheme').checked ? 'random' : 'single');
      renderThemes();
    });
    $('weight').addEventListener('change', () => store.set('tc.weight', $('weight').value));
    $('autostart').addEventListener('change', changeAutostart);
    hotkeySettings.connect();
    $('updateCheck').addEventListener('click', checkUpdate);
    $('diagRefresh').addEventListener('click', renderDiagnosis);
    $('closeBtn').addEventListener('click', hide);
    $('siteLink').addEventListener('click', () => openSite());
    $('termsLink').addEventListener('click', () => openSite('/terms'));
    $('privacyLink').addEventListener('click', () => openSite('/privacy'));
    $('logsLink').addEventListener('click', () => invoke('open_logs').catch(ignore));
  }

  async function start() {
    // Copy and paste stay possible inside inputs and text areas.
    doc.addEventListener('contextmenu', (e) => {
      if (!e.target?.closest?.('input, textarea')) e.preventDefault();
    });
    applySettingsTheme();
    invoke('allow_shutdown_close').catch(ignore);
    showVersion();
    $('manualMatch').placeholder = t('예: {0}', matchExample(platform));
    // Named before anything is awaited: the window may show while the list is still being read.
    $('autostartLabel').textContent = platform === 'windows' ? t('Windows 시작 시 자동 실행') : t('로그인 시 자동 실행');
    await hydrateRegistered();
    renderList();
    const picked = renderPicker();
    renderThemes();
    renderWeight();
    const loaded = Promise.all([loadAutostart(), loadSite(), hotkeySettings.start()]);
    connectControls();
    await Promise.all([picked, loaded]);
  }

  return { start, refresh, installWindowHandlers, hydrateRegistered, renderDiagnosis, store, state };
}
