// One-time start-up requests of the main bar: the accessibility permission and the update check.
import { createWindow, errorText, getWindow, invoke } from './native.js';

export const UPDATE_WINDOW = {
  url: 'update.html',
  title: 'Lumbrex 업데이트',
  width: 440,
  height: 440,
  decorations: true,
  alwaysOnTop: true,
  resizable: false,
  focus: true,
  skipTaskbar: false,
  visible: true,
};

// Without the permission no tab click can move or close a window; ask once per page storage.
export async function maybePromptAccessibility(ctx) {
  try {
    if (await invoke('accessibility_status')) return;
    if (ctx.store.get('tc.accessPrompted')) return;
    ctx.store.set('tc.accessPrompted', '1');
    await invoke('request_accessibility');
    ctx.logEvent('INFO', 'accessibility prompt shown (not yet trusted)');
  } catch (e) {
    ctx.logEvent('ERROR', `accessibility prompt failed: ${errorText(e)}`);
  }
}

// The update window opens centred on the screen the bar is on.
export function centred(screen, w, h) {
  if (!screen || !(screen.availWidth > 0)) return {};
  return {
    x: Math.round((screen.availLeft ?? 0) + (screen.availWidth - w) / 2),
    y: Math.round((screen.availTop ?? 0) + (screen.availHeight - h) / 2),
  };
}

export async function maybeCheckUpdate(ctx) {
  try {
    const info = await invoke('check_update');
    if (!info || !info.update_available) return;
    if (await getWindow('update')) return;
    await createWindow('update', {
      ...UPDATE_WINDOW,
      ...centred(ctx.win?.screen, UPDATE_WINDOW.width, UPDATE_WINDOW.height),
    });
    ctx.logEvent('INFO', `update available: v${info.version}`);
  } catch (e) {
    ctx.logEvent('INFO', `update check skipped: ${errorText(e)}`);
  }
}
