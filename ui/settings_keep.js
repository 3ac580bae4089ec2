// Closing the settings window only hides it: it lives for the whole run. A classic script, so the
// handler is in place as soon as the page starts, before its modules have loaded; a close in that
// moment would otherwise destroy the window, and the bars could not show it again.
(function () {
  'use strict';
  const win = window.lumbrex && window.lumbrex.currentWindow;
  if (!win) return;
  win
    .onCloseRequested((ev) => {
      ev.preventDefault();
      win.hide().catch(() => {});
    })
    .catch(() => {});
})();
