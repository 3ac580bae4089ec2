// The only page code that talks to the native side. A classic script: pages load it with
// <script src="bridge.js"></script> and window.lumbrex exists as soon as it has run.
//
//   lumbrex.invoke(cmd, args)        -> Promise(value); rejects with Error(message = error text)
//   lumbrex.listen(event, handler)   -> Promise(unlisten); handler(payload)
//   lumbrex.emit(event, payload)     -> Promise; every window that listens hears it, sender too
//   lumbrex.currentWindow            -> this window's handle (label is a plain string)
//   lumbrex.windows.get(label)       -> Promise(handle or null)
//   lumbrex.windows.create(label, o) -> Promise(handle); o: url, title, x, y, width, height,
//                                       decorations, alwaysOnTop, focus, skipTaskbar, resizable,
//                                       visible, center
//   lumbrex.autostart.isEnabled() / enable() / disable()
//   lumbrex.hotkeys.set({enabled, modifier}) -> {enabled, modifier, held: keys another program holds}
//   lumbrex.openUrl(url)             -> http and https only
//   lumbrex.saveWindowState(flags)   -> writes the window geometry now (3 = size | position)
//   lumbrex.pageReady()              -> the page's first content is on screen; windows held
//                                       back until then may come now
//
// A handle: label, show(), hide(), focus(), minimize(), toggleMaximize(), close(),
// outerPosition() -> {x, y} (physical pixels), scaleFactor(), onMoved(h), onResized(h),
// onFocusChanged(h(focused)), onCloseRequested(h(ev)); every method returns a promise, the on*
// ones resolve to an unlisten function. Without a close-requested handler, close() and the
// window manager's close button destroy the window; ev.preventDefault() keeps it.
(function () {
  'use strict';
  if (window.lumbrex) return;

  const channel =
    window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.lumbrex;
  const label = typeof window.__lumbrexLabel === 'string' ? window.__lumbrexLabel : '';

  function asError(err) {
    return err instanceof Error ? err : new Error(String(err));
  }

  function request(kind, name, args) {
    if (!channel) return Promise.reject(new Error('the native bridge is not available here'));
    let body;
    try {
      body = JSON.stringify({ kind, name, args: args === undefined ? {} : args });
    } catch (err) {
      return Promise.reject(new Error('arguments of `' + name + '` are not JSON: ' + err.message));
    }
    return channel.postMessage(body).then(
      (raw) => {
        const reply = JSON.parse(raw);
        if (reply.ok) return reply.value === undefined ? null : reply.value;
        throw new Error(reply.error);
      },
      (err) => {
        throw asError(err);
      },
    );
  }
  const shell = (name, args) => request('shell', name, args);

  // Handlers by event name. The native side is told of a name when its first handler comes
  // and when its last one goes, so that it sends only what someone here listens to.
  const handlers = new Map();

  function listen(event, handler) {
    if (typeof handler !== 'function') {
      return Promise.reject(new Error('listen(`' + event + '`): handler is not a function'));
    }
    let entry = handlers.get(event);
    if (!entry) {
      entry = { set: new Set(), ready: shell('events.listen', { event }) };
      handlers.set(event, entry);
      entry.ready.catch(() => {
        if (handlers.get(event) === entry) handlers.delete(event);
      });
    }
    const token = { handler };
    entry.set.add(token);
    let done = false;
    const unlisten = () => {
      if (done) return;
      done = true;
      entry.set.delete(token);
      if (entry.set.size === 0 && handlers.get(event) === entry) {
        handlers.delete(event);
        entry.ready.then(() => shell('events.unlisten', { event })).catch(() => {});
      }
    };
    return entry.ready.then(
      () => unlisten,
      (err) => {
        entry.set.delete(token);
        throw err;
      },
    );
  }

  function closeRequested(targetLabel, set) {
    let prevented = false;
    const ev = {
      label: targetLabel,
      preventDefault() {
        prevented = true;
      },
      get defaultPrevented() {
        return prevented;
      },
    };
    const results = [];
    for (const { handler } of set) {
      try {
        results.push(handler(ev));
      } catch (err) {
        reportError(err);
      }
    }
    Promise.allSettled(results).then(() => {
      if (!prevented) shell('window.destroy', { label: targetLabel }).catch(() => {});
    });
  }

  function reportError(err) {
    setTimeout(() => {
      throw err;
    });
  }

  const closePrefix = 'lumbrex://window/';
  const closeSuffix = '/close-requested';

  // Called by the native side (only for names registered above).
  Object.defineProperty(window, '__lumbrexDeliver', {
    value: function deliver(message) {
      const entry = handlers.get(message.event);
      if (!entry || entry.set.size === 0) return;
      const name = message.event;
      if (name.startsWith(closePrefix) && name.endsWith(closeSuffix)) {
        closeRequested(name.slice(closePrefix.length, -closeSuffix.length), entry.set);
        return;
      }
      for (const { handler } of [...entry.set]) {
        try {
          handler(message.payload);
        } catch (err) {
          reportError(err);
        }
      }
    },
    writable: false,
    configurable: false,
  });

  function windowEvent(targetLabel, kind) {
    return closePrefix + targetLabel + '/' + kind;
  }

  function handle(targetLabel) {
    const op = (name) => () => shell('window.' + name, { label: targetLabel });
    return Object.freeze({
      label: targetLabel,
      show: op('show'),
      hide: op('hide'),
      focus: op('focus'),
      minimize: op('minimize'),
      toggleMaximize: op('toggleMaximize'),
      close: op('close'),
      destroy: op('destroy'),
      outerPosition: op('outerPosition'),
      scaleFactor: op('scaleFactor'),
      onMoved: (h) => listen(windowEvent(targetLabel, 'moved'), h),
      onResized: (h) => listen(windowEvent(targetLabel, 'resized'), h),
      onFocusChanged: (h) => listen(windowEvent(targetLabel, 'focus'), h),
      onCloseRequested: (h) => listen(windowEvent(targetLabel, 'close-requested'), h),
    });
  }

  const lumbrex = Object.freeze({
    invoke: (cmd, args = {}) => request('invoke', cmd, args),
    listen,
    emit: (event, payload = null) => shell('events.emit', { event, payload }),
    currentWindow: handle(label),
    windows: Object.freeze({
      get: (target) => shell('windows.get', { label: target }).then((ok) => (ok ? handle(target) : null)),
      create: (target, options = {}) =>
        shell('windows.create', Object.assign({}, options, { label: target })).then(() =>
          handle(target),
        ),
    }),
    autostart: Object.freeze({
      isEnabled: () => shell('autostart.isEnabled'),
      enable: () => shell('autostart.enable'),
      disable: () => shell('autostart.disable'),
    }),
    hotkeys: Object.freeze({
      set: (options = {}) => shell('hotkeys.set', Object.assign({}, options)),
    }),
    openUrl: (url) => shell('openUrl', { url }),
    saveWindowState: (flags = 3) => shell('saveWindowState', { flags }),
    pageReady: () => shell('page.ready'),
  });

  Object.defineProperty(window, 'lumbrex', { value: lumbrex, writable: false, configurable: false });
})();
