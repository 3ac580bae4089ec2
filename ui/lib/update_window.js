// Opening the update window, from the main bar's start-up check and the settings page's manual
// check. There is only ever one.
import { createWindow, getWindow } from './native.js';
import { t } from './i18n.js';

export const UPDATE_WINDOW = {
  url: 'update.html',
  title: t('Lumbrex 업데이트'),
  width: 440,
  height: 440,
  decorations: true,
  alwaysOnTop: true,
  resizable: false,
  focus: true,
  skipTaskbar: false,
  visible: true,
};

// Centred on the screen of the page that opens it; the window manager's centre without one.
function centred(screen, w, h) {
  if (!screen || !(screen.availWidth > 0)) return { center: true };
  return {
    x: Math.round((screen.availLeft ?? 0) + (screen.availWidth - w) / 2),
    y: Math.round((screen.availTop ?? 0) + (screen.availHeight - h) / 2),
  };
}

// Resolves to true when this call made the window, false when one was already open. Two checks
// that overlap may both find none: the native side makes only the first, and the second one
// finds it afterwards.
export async function openUpdateWindow(screen) {
  if (await getWindow('update')) return false;
  try {
    await createWindow('update', { ...UPDATE_WINDOW, ...centred(screen, UPDATE_WINDOW.width, UPDATE_WINDOW.height) });
    return true;
  } catch (e) {
    if (await getWindow('update').catch(() => null)) return false;
    throw e;
  }
}
