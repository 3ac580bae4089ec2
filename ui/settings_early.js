// What must be in place as soon as the settings page starts, before its modules have loaded. A
// classic script runs at once, where modules wait for the document and for every import:
// - closing the window only hides it (it lives for the whole run); a close before the modules
//   had loaded would otherwise destroy it, and the bars could not show it again;
// - script errors reach the log, also one that keeps a module from loading at all.
(function () {
  'use strict';
  const bridge = window.lumbrex;
  if (!bridge) return;
  const log = (msg) => bridge.invoke('log_event', { level: 'ERROR', msg: '[settings] ' + msg }).catch(() => {});
  window.addEventListener('error', (e) => log('js error: ' + e.message + ' @ ' + e.filename + ':' + e.lineno));
  window.addEventListener('unhandledrejection', (e) => log('unhandledrejection: ' + e.reason));

  const win = bridge.currentWindow;
  win
    .onCloseRequested((ev) => {
      ev.preventDefault();
      win.hide().catch(() => {});
    })
    .catch(() => {});
})();
