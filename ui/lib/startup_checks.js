// One-time start-up requests of the main bar: the accessibility permission and the update check.
import { errorText, invoke } from './native.js';
import { openUpdateWindow } from './update_window.js';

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

export async function maybeCheckUpdate(ctx) {
  try {
    const info = await invoke('check_update');
    if (!info || !info.update_available) return;
    if (!(await openUpdateWindow(ctx.win?.screen))) return;
    ctx.logEvent('INFO', `update available: v${info.version}`);
  } catch (e) {
    ctx.logEvent('INFO', `update check skipped: ${errorText(e)}`);
  }
}
