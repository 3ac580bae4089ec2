// A bar page on the real markup of ui/index.html, in jsdom, wired to a fake bridge.
import { readFileSync } from 'node:fs';
import { mock } from 'node:test';
import { JSDOM } from 'jsdom';

import { createBarPage } from '../../../ui/lib/bar_page.js';
import { setBridge } from '../../../ui/lib/native.js';
import { fakeBridge } from './fake_bridge.js';

const html = readFileSync(new URL('../../../ui/index.html', import.meta.url), 'utf8');

// durable: the native side's copy of the page-storage values that outlive a restart, or null
// when it has none yet.
export function barPage({ label = 'main', platform = 'linux', windows = [], storage = {}, durable = {}, commands = {}, ...bridgeOptions } = {}) {
  const dom = new JSDOM(html, { url: 'http://localhost/' });
  const { window } = dom;
  for (const [k, v] of Object.entries(storage)) window.localStorage.setItem(k, v);
  const listed = { windows };
  const pageState = { values: durable };
  const bridge = fakeBridge({
    label,
    ...bridgeOptions,
    commands: {
      list_windows: () => listed.windows,
      log_event: () => null,
      show_hint: () => null,
      get_icon: () => '',
      get_registered: () => '',
      set_registered: () => null,
      get_page_state: () => pageState.values,
      original_place: () => null,
      set_page_value: ({ key, value }) => {
        pageState.values = { ...pageState.values, [key]: value };
        return null;
      },
      ...commands,
    },
  });
  setBridge(bridge);
  const page = createBarPage({ doc: window.document, win: window, storage: window.localStorage, label, platform });
  return {
    page,
    bridge,
    window,
    document: window.document,
    listed,
    pageState,
    strip: () => [...window.document.querySelectorAll('#tabs .tab')],
    labels: () => [...window.document.querySelectorAll('#tabs .tab .lbl')].map((e) => e.textContent),
    hint: () => window.document.getElementById('hint').textContent,
  };
}

// A window as the native list gives it.
export const win = (hwnd, process, title = '', path = '', appId = '') => ({ hwnd, title, pid: 100 + hwnd, process, path, appId });

// A tab's caption as the strip shows it: the name, the separator and the title's part as it came.
export const tabLabel = (name, part) => `${name} · ${part}`;

// Lets every pending promise callback run.
export const settle = () => new Promise((r) => setImmediate(r));

// Runs fake time (node:test's mock timers) forward in small steps, letting promise callbacks
// run between them.
export async function advance(ms, step = 10) {
  for (let t = 0; t < ms; t += step) {
    mock.timers.tick(step);
    await settle();
  }
}
