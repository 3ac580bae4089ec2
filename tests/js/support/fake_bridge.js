// A stand-in for ui/bridge.js: commands answered by per-test handlers, every call recorded,
// window events fired by hand.
// hotkeys: answers lumbrex.hotkeys.set; by default every key is free.
export function fakeBridge({
  label = 'main',
  commands = {},
  position = { x: 0, y: 0 },
  scale = 1,
  hotkeys = (options) => ({ ...options, held: [] }),
} = {}) {
  const calls = [];
  const listeners = new Map();
  const windowHandlers = { moved: [], resized: [], focus: [], close: [] };
  const windows = new Map();
  const saves = [];

  const handleFor = (lbl) => ({
    label: lbl,
    show: async () => calls.push({ cmd: `window.show:${lbl}` }),
    focus: async () => calls.push({ cmd: `window.focus:${lbl}` }),
    hide: async () => {},
    close: async () => calls.push({ cmd: `window.close:${lbl}` }),
  });

  const bridge = {
    calls,
    commands,
    windows: {
      get: async (lbl) => (windows.has(lbl) ? handleFor(lbl) : null),
      create: async (lbl, options) => {
        windows.set(lbl, options);
        calls.push({ cmd: 'window.create', label: lbl, options });
        return handleFor(lbl);
      },
    },
    created: windows,
    saves,
    invoke(cmd, args = {}) {
      calls.push({ cmd, args });
      const h = commands[cmd];
      if (!h) return Promise.reject(new Error(`no such command ${cmd}`));
      try {
        return Promise.resolve(h(args));
      } catch (e) {
        return Promise.reject(e);
      }
    },
    listen: async (event, handler) => {
      listeners.set(event, handler);
      return () => listeners.delete(event);
    },
    emit: async (event, payload) => listeners.get(event)?.(payload),
    listeners,
    currentWindow: {
      label,
      show: async () => {},
      hide: async () => {},
      focus: async () => {},
      minimize: async () => calls.push({ cmd: 'window.minimize' }),
      toggleMaximize: async () => calls.push({ cmd: 'window.toggleMaximize' }),
      close: async () => calls.push({ cmd: 'window.close' }),
      outerPosition: async () => position,
      scaleFactor: async () => scale,
      onMoved: async (h) => windowHandlers.moved.push(h),
      onResized: async (h) => windowHandlers.resized.push(h),
      onFocusChanged: async (h) => windowHandlers.focus.push(h),
      onCloseRequested: async (h) => windowHandlers.close.push(h),
    },
    windowHandlers,
    saveWindowState: async (flags) => saves.push(flags),
    pageReady: async () => calls.push({ cmd: 'page.ready' }),
    autostart: { isEnabled: async () => false, enable: async () => {}, disable: async () => {} },
    openUrl: async () => {},
    hotkeys: {
      set: async (options) => {
        calls.push({ cmd: 'hotkeys.set', args: options });
        return hotkeys(options);
      },
    },

    // helpers for assertions
    called: (cmd) => calls.filter((c) => c.cmd === cmd),
    logs: () => calls.filter((c) => c.cmd === 'log_event').map((c) => `${c.args.level} ${c.args.msg}`),
  };
  return bridge;
}
