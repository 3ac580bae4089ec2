// The one door to the native side. Pages reach window.lumbrex (ui/bridge.js) only through
// this module, so that tests can put a fake bridge in its place.

let bridge = null;

export function setBridge(fake) {
  bridge = fake;
}

function b() {
  return bridge ?? globalThis.lumbrex;
}

export function errorText(e) {
  if (e instanceof Error) return e.message;
  return String(e);
}

export function invoke(cmd, args = {}) {
  try {
    return Promise.resolve(b().invoke(cmd, args));
  } catch (e) {
    return Promise.reject(e);
  }
}

export const listen = (event, handler) => b().listen(event, handler);
export const emit = (event, payload) => b().emit(event, payload);
export const currentWindow = () => b().currentWindow;
export const getWindow = (label) => b().windows.get(label);
export const createWindow = (label, options) => b().windows.create(label, options);
export const saveWindowState = (flags) => b().saveWindowState(flags);
export const pageReady = () => b().pageReady();
export const openUrl = (url) => b().openUrl(url);
export const autostart = () => b().autostart;
export const hotkeys = () => b().hotkeys;
