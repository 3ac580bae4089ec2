// The GNOME Shell extension's shared core against a stand-in for the shell: whom it answers,
// what it lists, and how it answers the calls that move, activate and close a window or name
// none. Loaded the way GNOME 45 and later load it, as an ES module with its export line added.
// Callers' tickets are real files in a temporary runtime directory.
import assert from 'node:assert/strict';
import {
  readFileSync, writeFileSync, mkdtempSync, rmSync, mkdirSync, chmodSync, lstatSync, symlinkSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { test } from 'node:test';

const source = readFileSync(
  new URL('../../data/gnome-shell/lumbrex@lumbrex.github.io/core.js', import.meta.url), 'utf8');
const dir = mkdtempSync(join(tmpdir(), 'lumbrex-ext-'));
writeFileSync(join(dir, 'core.mjs'), `${source}\nexport {LumbrexShell};\n`);
const { LumbrexShell } = await import(pathToFileURL(join(dir, 'core.mjs')));
rmSync(dir, { recursive: true });

const Meta = {
  WindowType: { NORMAL: 0, DESKTOP: 1, DOCK: 2, DIALOG: 3 },
  WindowClientType: { WAYLAND: 0, X11: 1 },
  MaximizeFlags: { BOTH: 3 },
  StackLayer: { DESKTOP: 0, BOTTOM: 1, NORMAL: 2, TOP: 4 },
};
const runtime = mkdtempSync(join(tmpdir(), 'lumbrex-run-'));
chmodSync(runtime, 0o700);
process.on('exit', () => rmSync(runtime, { recursive: true, force: true }));
const tickets = join(runtime, 'lumbrex', 'gnome-shell');
mkdirSync(tickets, { recursive: true, mode: 0o700 });

function ticket(name, mode = 0o600) {
  writeFileSync(join(tickets, name), '');
  chmodSync(join(tickets, name), mode);
}

// Timeouts run when the test says so: the 16 ms batch of Changed.
const pending = [];
const GLib = {
  Variant: class { constructor(type, value) { this.type = type; this.value = value; } },
  get_user_runtime_dir: () => runtime,
  timeout_add: (_prio, _ms, f) => { pending.push(f); return pending.length; },
  PRIORITY_DEFAULT: 0,
  SOURCE_REMOVE: false,
};
const flush = () => { while (pending.length) pending.shift()(); };

// Gio as far as the core asks it: file facts from lstat, the session connection as a recorder.
const FileType = { REGULAR: 1, DIRECTORY: 2, SYMBOLIC_LINK: 3 };
const Gio = {
  FileType,
  FileQueryInfoFlags: { NOFOLLOW_SYMLINKS: 1 },
  DBusSignalFlags: { NONE: 0 },
  BusNameOwnerFlags: { NONE: 0 },
  Credentials: { new: () => ({ get_unix_user: () => process.getuid() }) },
  File: {
    new_for_path: (path) => ({
      query_info: () => {
        const st = lstatSync(path);
        const type = st.isSymbolicLink() ? FileType.SYMBOLIC_LINK
          : st.isDirectory() ? FileType.DIRECTORY : FileType.REGULAR;
        return {
          get_file_type: () => type,
          get_attribute_uint32: (key) => (key === 'unix::uid' ? st.uid : st.mode),
        };
      },
    }),
  },
  DBusExportedObject: { wrapJSObject: () => ({ export() {}, unexport() {}, emit_signal() {} }) },
  bus_own_name_on_connection: () => 1,
  bus_unown_name() {},
};

// A window of the stand-in shell. A move that is not the user's keeps the window fully on the
// 800 px high screen, as Mutter does.
class Win {
  constructor(id, { x11 = false, frame = [0, 0, 400, 300], minimized = false, type = Meta.WindowType.NORMAL, ...rest } = {}) {
    Object.assign(this, { id, x11, frame, minimized, type, calls: [], overrideRedirect: false,
      movable: true, ...rest });
  }
  get_id() { return this.id; }
  get_title() { return this.title ?? `w${this.id}`; }
  get_wm_class() { return 'Class'; }
  get_wm_class_instance() { return 'class'; }
  get_gtk_application_id() { return this.appId ?? null; }
  get_sandboxed_app_id() { return null; }
  get_pid() { return 100 + this.id; }
  get_frame_rect() { const [x, y, width, height] = this.frame; return { x, y, width, height }; }
  get_workspace() { return null; }
  is_on_all_workspaces() { return true; }
  located_on_workspace() { return true; }
  get_window_type() { return this.type; }
  is_skip_taskbar() { return false; }
  is_above() { return this.above ?? false; }
  get_layer() { return this.layer ?? Meta.StackLayer.NORMAL; }
  get_client_type() { return this.x11 ? Meta.WindowClientType.X11 : Meta.WindowClientType.WAYLAND; }
  get_description() { return this.x11 ? '0x1a00007 (xterm)' : `wayland ${this.id}`; }
  is_override_redirect() { return this.overrideRedirect; }
  allows_move() { return this.movable; }
  is_fullscreen() { return false; }
  get_maximized() { return 0; }
  can_close() { return true; }
  can_minimize() { return true; }
  connect() { return 1; }
  disconnect() {}
  minimize() { this.calls.push(['minimize']); }
  move_resize_frame(userOp, x, y, w, h) {
    this.calls.push(['move_resize_frame', userOp]);
    this.frame = [x, userOp ? y : Math.min(y, 800 - h), w, h];
  }
  move_frame(userOp, x, y) { this.calls.push(['move_frame', userOp]); this.frame = [x, y, this.frame[2], this.frame[3]]; }
  unminimize() { this.calls.push(['unminimize']); this.minimized = false; }
  activate(time) { this.calls.push(['activate', time]); }
  delete(time) { this.calls.push(['delete', time]); }
}

// The session bus as the core sees it: the signals it sends, and NameOwnerChanged to deliver.
class Session {
  constructor() { this.sent = []; this.subscriptions = new Map(); this.next = 1; }
  emit_signal(dest, path, iface, name) { this.sent.push([dest, path, iface, name]); }
  signal_subscribe(_sender, _iface, member, _path, arg0, _flags, f) {
    this.subscriptions.set(this.next, { member, arg0, f });
    return this.next++;
  }
  signal_unsubscribe(id) { this.subscriptions.delete(id); }
  nameGone(name) {
    for (const { member, arg0, f } of [...this.subscriptions.values()]) {
      if (member === 'NameOwnerChanged' && arg0 === name)
        f(this, ':bus', '/', 'org.freedesktop.DBus', member, { deepUnpack: () => [name, name, ''] });
    }
  }
}

const LUMBREX = ':1.7';
ticket(LUMBREX);

function shell(windows, monitors = [[0, 0, 1280, 800]]) {
  const session = new Session();
  Gio.DBus = { session };
  globalThis.global = {
    get_window_actors: () => windows.map((w) => ({ meta_window: w })),
    get_current_time: () => 4242,
    display: { sort_windows_by_stacking: (ws) => [...ws].sort((a, b) => a.stack - b.stack),
      get_focus_window: () => windows[0],
      get_n_monitors: () => monitors.length,
      get_monitor_geometry: (i) => { const [x, y, width, height] = monitors[i]; return { x, y, width, height }; },
      connect: () => 1, disconnect() {} },
    workspace_manager: { get_active_workspace: () => ({}), connect: () => 1, disconnect() {} },
  };
  const service = new LumbrexShell({ Gio, GLib, Meta });
  service.enable();
  service.session = session;
  return service;
}

function call(service, method, args = [], sender = LUMBREX) {
  let answer;
  service[`${method}Async`](args, {
    get_sender: () => sender,
    return_value: (v) => { answer = { value: v }; },
    return_dbus_error: (name, text) => { answer = { name, text }; },
  });
  return answer;
}

const plain = (dict) => Object.fromEntries(Object.entries(dict).map(([k, v]) => [k, v.value]));

test('the list is front-most first, without override-redirect windows, with each one\'s facts', () => {
  const xterm = new Win(1, { x11: true, stack: 1 });
  const gedit = new Win(2, { stack: 2, appId: 'org.gnome.gedit', title: "a'b\n<c>" });
  const menu = new Win(3, { stack: 3, overrideRedirect: true });
  const { value } = call(shell([xterm, gedit, menu]), 'GetWindows');
  assert.equal(value.type, '(aa{sv})');
  const list = value.value[0].map(plain);
  assert.deepEqual(list.map((w) => w.id), [2, 1]);
  assert.equal(list[0].title, "a'b\n<c>");
  assert.equal(list[0].app_id, 'org.gnome.gedit');
  assert.equal(list[0].xwayland, false);
  assert.equal(list[0].xid, 0);
  assert.equal(list[1].xwayland, true);
  assert.equal(list[1].xid, 0x1a00007);
  assert.equal(list[1].window_type, 'normal');
  assert.deepEqual([list[1].pid, list[1].x, list[1].width], [101, 0, 400]);
  assert.deepEqual([list[0].kept_above, list[0].kept_below], [false, false]);
});

test('a window kept above or below says so', () => {
  const above = new Win(1, { stack: 1, above: true, layer: Meta.StackLayer.TOP });
  const below = new Win(2, { stack: 2, layer: Meta.StackLayer.BOTTOM });
  const list = call(shell([above, below]), 'GetWindows').value.value[0].map(plain);
  assert.deepEqual(list.map((w) => [w.id, w.kept_above, w.kept_below]),
    [[2, false, true], [1, true, false]]);
});

test('a move is carried out where the shell would keep the window on screen, for both kinds', () => {
  const xterm = new Win(1, { x11: true });
  const native = new Win(2);
  const service = shell([xterm, native]);
  for (const w of [xterm, native]) {
    assert.deepEqual(call(service, 'MoveResize', [w.id, 300, 534, 400, 300]), { value: null });
    assert.deepEqual(w.frame, [300, 534, 400, 300]);
  }
  // An XWayland window takes the position only from a move that is not the user's.
  assert.deepEqual(xterm.calls, [['move_resize_frame', false], ['move_frame', true]]);
  assert.deepEqual(native.calls, [['move_resize_frame', true]]);
});

test('what cannot be done is a D-Bus error that says why', () => {
  const fixed = new Win(1, { movable: false });
  const service = shell([fixed]);
  const cases = [
    ['MoveResize', [9, 0, 0, 10, 10], 'NoSuchWindow', 'no window with id 9'],
    ['Close', [9], 'NoSuchWindow', 'no window with id 9'],
    ['MoveResize', [1, 0, 0, 0, 10], 'InvalidArgs', "size 0x10 is not a window's size"],
    ['MoveResize', [1, 0, 0, 10, 10], 'Refused', 'the shell does not let this window be moved'],
  ];
  for (const [method, args, kind, text] of cases)
    assert.deepEqual(call(service, method, args), { name: `io.github.lumbrex.Shell.Error.${kind}`, text },
      `${method} ${args}`);
  assert.deepEqual(fixed.calls, []);
});

test('activate brings a minimised window back first; close asks with the current time', () => {
  const w = new Win(1, { minimized: true });
  const service = shell([w]);
  call(service, 'Activate', [1]);
  call(service, 'Close', [1]);
  assert.deepEqual(w.calls, [['unminimize'], ['activate', 4242], ['delete', 4242]]);
});

test('only a caller with a ticket of the user\'s is served; others are denied and hear nothing', () => {
  const w = new Win(1, { title: 'Inbox (3) – bank statement.pdf' });
  const service = shell([w]);
  ticket(':1.20', 0o644);
  mkdirSync(join(tickets, ':1.21'));
  symlinkSync(join(tickets, LUMBREX), join(tickets, ':1.22'));
  const strangers = [':1.999', ':1.20', ':1.21', ':1.22', ':1.7/../:1.7', 42];
  for (const sender of strangers) {
    for (const [method, args] of [['GetWindows', []], ['GetWindow', [1]], ['MoveResize', [1, 0, 0, 99, 99]],
      ['Activate', [1]], ['Close', [1]], ['Minimize', [1]], ['WorkAreas', []]]) {
      const answer = call(service, method, args, sender);
      assert.equal(answer.name, 'org.freedesktop.DBus.Error.AccessDenied', `${method} from ${sender}`);
      assert.doesNotMatch(answer.text, /Inbox/);
    }
  }
  assert.deepEqual(w.calls, []);
  assert.deepEqual(w.frame, [0, 0, 400, 300]);

  // Lumbrex alone hears Changed, and no more once its name has left the bus.
  assert.equal(call(service, 'GetWindows').value.value[0].length, 1);
  service._changed();
  flush();
  assert.deepEqual(service.session.sent, [[LUMBREX, '/io/github/lumbrex/Shell', 'io.github.lumbrex.Shell', 'Changed']]);
  service.session.nameGone(LUMBREX);
  service.session.sent = [];
  service._changed();
  flush();
  assert.deepEqual(service.session.sent, []);
  service.disable();
});

test('a frame is kept to the monitors, and the shell\'s own windows are not to be touched', () => {
  const big = 2 ** 31 - 1;
  const w = new Win(1);
  const dock = new Win(2, { type: Meta.WindowType.DOCK });
  const desk = new Win(3, { type: Meta.WindowType.DESKTOP });
  const menu = new Win(4, { overrideRedirect: true });
  const service = shell([w, dock, desk, menu], [[0, 0, 1280, 800], [1280, 0, 1920, 1080]]);
  const cases = [
    [[-big - 1, -big - 1, big, big], [0, 0, 3200, 1080]],
    [[big, big, 500, 400], [3199, 1079, 500, 400]],
    [[1500, 100, 640, 480], [1500, 100, 640, 480]],
  ];
  for (const [[x, y, width, height], frame] of cases) {
    assert.deepEqual(call(service, 'MoveResize', [1, x, y, width, height]), { value: null });
    assert.deepEqual(w.frame, frame, `${x},${y} ${width}x${height}`);
  }
  for (const win of [dock, desk]) {
    for (const [method, args] of [['MoveResize', [win.id, 0, 0, 10, 10]], ['Activate', [win.id]],
      ['Minimize', [win.id]], ['Unminimize', [win.id]], ['Close', [win.id]]])
      assert.equal(call(service, method, args).name, 'io.github.lumbrex.Shell.Error.Refused', `${method} ${win.id}`);
    assert.deepEqual(win.calls, []);
  }
  assert.equal(call(service, 'Close', [4]).name, 'io.github.lumbrex.Shell.Error.NoSuchWindow');
  assert.deepEqual(menu.calls, []);
});
