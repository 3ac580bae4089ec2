// The tab's right-click menu: new windows of the tab's application. The native side adds the
// item that puts the window back where it was, when it knows that place.
import { jumpItemsFor } from './jump_items.js';
import { errorText, invoke } from './native.js';
import { t } from './i18n.js';

export function installTabMenu(ctx) {
  async function showTabMenu(hwnd) {
    const tab = ctx.state.tabs.get(hwnd);
    if (!tab) return;
    try {
      await invoke('show_tab_menu', {
        path: tab.path || '',
        hwnd,
        items: jumpItemsFor(tab.process, { admin: ctx.platform === 'windows' }),
      });
    } catch (e) {
      ctx.setHint(t('메뉴 오류: {0}', errorText(e)));
    }
  }
  Object.assign(ctx, { showTabMenu });
}
