// The settings window. It lives for the whole run: closing it only hides it.
import { applyStyleVars, panelStyleVars, themeById } from './themes.js';
import { currentWindow, invoke } from './lib/native.js';
import { createStore } from './lib/store.js';

function pageStorage() {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

const store = createStore(pageStorage());

function log(level, msg) {
  invoke('log_event', { level, msg: `[settings] ${msg}` }).catch(() => {});
}

// Copy and paste stay possible inside inputs and text areas.
function suppressContextMenu() {
  document.addEventListener('contextmenu', (e) => {
    if (!e.target?.closest?.('input, textarea')) e.preventDefault();
  });
}

function captureErrors() {
  window.addEventListener('error', (e) => log('ERROR', `js error: ${e.message} @ ${e.filename}:${e.lineno}`));
  window.addEventListener('unhandledrejection', (e) => log('ERROR', `unhandledrejection: ${e.reason}`));
}

// This window always shows the single theme, also when the bars pick random ones.
function applySettingsTheme() {
  applyStyleVars(document.documentElement, panelStyleVars(themeById(store.get('tc.theme') ?? 'slate')));
}

function hide() {
  Promise.resolve()
    .then(() => currentWindow().hide())
    .catch(() => {});
}

function installWindowHandlers() {
  const win = currentWindow();
  Promise.resolve()
    .then(() =>
      win.onCloseRequested((ev) => {
        ev.preventDefault();
        hide();
      }),
    )
    .catch(() => {});
  Promise.resolve()
    .then(() => win.onFocusChanged((focused) => focused && applySettingsTheme()))
    .catch(() => {});
}

async function showVersion() {
  try {
    const v = await invoke('app_version');
    document.getElementById('version').textContent = `v${v}`;
  } catch {
    /* the notice keeps its placeholder */
  }
}

function start() {
  suppressContextMenu();
  captureErrors();
  applySettingsTheme();
  invoke('allow_shutdown_close').catch(() => {});
  showVersion();
  document.getElementById('closeBtn').addEventListener('click', hide);
}

installWindowHandlers();
if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start, { once: true });
else start();
