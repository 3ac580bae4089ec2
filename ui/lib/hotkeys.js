// Jump-to-tab keys. The native side grabs them and sends each press to the active bar, which
// acts as a click on the tab they name.
import { errorText, hotkeys, listen } from './native.js';
import { t } from './i18n.js';

// On unless switched off; Ctrl+Alt unless Super was chosen.
export function hotkeyPrefs(store) {
  return {
    enabled: store.get('tc.hotkeys') !== 'off',
    modifier: store.get('tc.hotkeyMod') === 'super' ? 'super' : 'ctrl_alt',
  };
}

export function heldText(held) {
  return Array.isArray(held) && held.length ? t('다른 프로그램이 이미 사용 중인 단축키: {0}', held.join(', ')) : '';
}

// The tab a press names: the Nth of the strip, or the one before or after the active tab,
// wrapping around. With no active tab, "next" is the first and "previous" the last.
export function hotkeyTarget(order, activeHwnd, { index, step } = {}) {
  if (!order.length) return null;
  if (Number.isInteger(index)) return index >= 1 && index <= order.length ? order[index - 1] : null;
  if (step !== 1 && step !== -1) return null;
  const at = order.indexOf(activeHwnd);
  if (at < 0) return step === 1 ? order[0] : order[order.length - 1];
  return order[(at + step + order.length) % order.length];
}

// Grabs the keys as the stored choice says; the answer lists keys another program holds.
export async function applyHotkeys(store) {
  return hotkeys().set(hotkeyPrefs(store));
}

export function installHotkeys(ctx) {
  const { state } = ctx;
  return Promise.resolve()
    .then(() =>
      listen('hotkey', (press) => {
        const order = state.tabOrder.filter((h) => state.tabs.has(h));
        const hwnd = hotkeyTarget(order, state.activeHwnd, press ?? {});
        if (hwnd !== null) ctx.onTabClick(hwnd);
      }),
    )
    .catch((e) => ctx.logEvent('ERROR', `hotkey listen failed: ${errorText(e)}`));
}
