// The settings window. It lives for the whole run: closing it only hides it.
import { platformOf } from './lib/platform.js';
import { createSettingsPage } from './lib/settings_page.js';
import { translateDocument } from './lib/i18n.js';

translateDocument(document);

function pageStorage() {
  try {
    return window.localStorage;
  } catch {
    return null; // the page store keeps its values in memory then
  }
}

const page = createSettingsPage({
  doc: document,
  win: window,
  storage: pageStorage(),
  platform: platformOf(navigator.userAgent),
});
page.installWindowHandlers();
if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', () => page.start(), { once: true });
else page.start();
