// The tab-bar page of every bar window ("main" and each "bar-…").
import { createBarPage } from './lib/bar_page.js';
import { currentWindow } from './lib/native.js';
import { platformOf } from './lib/platform.js';
import { translateDocument } from './lib/i18n.js';

translateDocument(document);

function pageStorage() {
  try {
    return window.localStorage;
  } catch {
    return null; // the page store keeps its values in memory then
  }
}

function boot() {
  const page = createBarPage({
    doc: document,
    win: window,
    storage: pageStorage(),
    label: currentWindow().label,
    platform: platformOf(navigator.userAgent),
  });
  page.start();
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', boot, { once: true });
else boot();
