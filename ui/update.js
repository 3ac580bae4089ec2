// The update window's page.
import { applyStyleVars, panelStyleVars, themeById } from './themes.js';
import { currentWindow, invoke, listen } from './lib/native.js';
import { createStore } from './lib/store.js';
import { createUpdatePage } from './lib/update_page.js';
import { translateDocument } from './lib/i18n.js';

translateDocument(document);

function pageStorage() {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

function boot() {
  const store = createStore(pageStorage());
  applyStyleVars(document.documentElement, panelStyleVars(themeById(store.get('tc.theme') ?? 'slate')));
  const page = createUpdatePage({
    doc: document,
    invoke,
    listen,
    closeWindow: () => currentWindow().close(),
  });
  page.start();
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', boot, { once: true });
else boot();
