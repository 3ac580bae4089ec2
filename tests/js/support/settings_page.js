// The settings page on the real markup of ui/settings.html, in jsdom, wired to a fake bridge.
import { readFileSync } from 'node:fs';
import { JSDOM } from 'jsdom';

import { setBridge } from '../../../ui/lib/native.js';
import { createSettingsPage } from '../../../ui/lib/settings_page.js';
import { fakeBridge } from './fake_bridge.js';
import { settle } from './page.js';

const html = readFileSync(new URL('../../../ui/settings.html', import.meta.url), 'utf8');
const keepOpen = readFileSync(new URL('../../../ui/settings_early.js', import.meta.url), 'utf8');

// file: the text of registered.json as get_registered gives it; set_registered replaces it.
// hotkeys: answers lumbrex.hotkeys.set (see fake_bridge.js).
export async function settingsPage({ file = '', windows = [], storage = {}, platform = 'linux', commands = {}, hotkeys } = {}) {
  const dom = new JSDOM(html, { url: 'http://localhost/', runScripts: 'outside-only' });
  const { window } = dom;
  for (const [k, v] of Object.entries(storage)) window.localStorage.setItem(k, v);
  const disk = { file, windows };
  const bridge = fakeBridge({
    label: 'settings',
    ...(hotkeys && { hotkeys }),
    commands: {
      get_registered: () => disk.file,
      // Written a moment later, as a real write is, so a page that does not wait is seen.
      set_registered: async ({ data }) => {
        await settle();
        disk.file = data;
        return null;
      },
      list_windows: () => disk.windows,
      get_icon: () => '',
      log_event: () => null,
      allow_shutdown_close: () => null,
      app_version: () => '0.1.80',
      site_url: () => 'https://quendorlabs.com',
      open_logs: () => null,
      ...commands,
    },
  });
  const emitted = [];
  const emit = bridge.emit;
  bridge.emit = async (event, payload) => {
    emitted.push({ event, file: disk.file });
    return emit(event, payload);
  };
  setBridge(bridge);
  // The classic script runs first, as in the window.
  window.lumbrex = bridge;
  window.eval(keepOpen);
  const page = createSettingsPage({ doc: window.document, win: window, storage: window.localStorage, platform });
  page.installWindowHandlers();
  await page.start();
  await settle();
  const doc = window.document;
  const q = (sel) => doc.querySelector(sel);
  const qa = (sel) => [...doc.querySelectorAll(sel)];
  return {
    page,
    bridge,
    window,
    doc,
    disk,
    emitted,
    q,
    qa,
    saved: () => JSON.parse(disk.file),
    cards: () => qa('#cards .card'),
    chips: () => qa('#picker .chip'),
    chip: (name) => qa('#picker .chip').find((c) => c.querySelector('.chip-name').textContent === name),
    click: async (el) => {
      el.dispatchEvent(new window.MouseEvent('click', { bubbles: true }));
      await settle();
      await settle();
    },
    change: async (el, value) => {
      if (el.type === 'checkbox' || el.type === 'radio') el.checked = value;
      else el.value = value;
      el.dispatchEvent(new window.Event('change', { bubbles: true }));
      await settle();
      await settle();
    },
  };
}

export const winOf = (hwnd, process, path = '') => ({ hwnd, title: `${process} window`, pid: 100 + hwnd, process, path });
