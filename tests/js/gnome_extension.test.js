// The GNOME Shell extension's shared core against a stand-in for the shell: what it lists, and
// how it answers the calls that move, activate and close a window or name none. Loaded the way
// GNOME 45 and later load it, as an ES module with its export line added.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync, mkdtempSync, rmSync } from 'node:fs';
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
  WindowType: { NORMAL: 0, DIALOG: 3, DOCK: 2 },
  WindowClientType: { WAYLAND: 0, X11: 1 },
  MaximizeFlags: { BOTH: 3 },
};
const GLib = { Variant: class { constructor(type, value) { this.type = type; this.value = value; } } };

// A window of the stand-in shell. A move that is not the user's keeps the window fully on the
// 800 px high screen, as Mutter does.
class Win {
  constructor(id, { x11 = false, frame = [0, 0, 400, 300], minimized = false, ...rest } = {}) {
    Object.assign(this, { id, x11, frame, minimized, calls: [], overrideRedirect: false,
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
  get_window_type() { return Meta.WindowType.NORMAL; }
  is_skip_taskbar() { return false; }
  get_client_type() { return this.x11 ? Meta.WindowClientType.X11 : Meta.WindowClientType.WAYLAND; }
  get_description() { return this.x11 ? '0x1a00007 (xterm)' : `wayland ${this.id}`; }
  is_override_redirect() { return this.overrideRedirect; }
  allows_move() { return this.movable; }
  is_fullscreen() { return false; }
  get_maximized() { return 0; }
  can_close() { return true; }
  move_resize_frame(userOp, x, y, w, h) {
    this.calls.push(['move_resize_frame', userOp]);
    this.frame = [x, userOp ? y : Math.min(y, 800 - h), w, h];
  }
  move_frame(userOp, x, y) { this.calls.push(['move_frame', userOp]); this.frame = [x, y, this.frame[2], this.frame[3]]; }
  unminimize() { this.calls.push(['unminimize']); this.minimized = false; }
  activate(time) { this.calls.push(['activate', time]); }
  delete(time) { this.calls.push(['delete', time]); }
}

function shell(windows) {
  globalThis.global = {
    get_window_actors: () => windows.map((w) => ({ meta_window: w })),
    get_current_time: () => 4242,
    display: { sort_windows_by_stacking: (ws) => [...ws].sort((a, b) => a.stack - b.stack),
      get_focus_window: () => windows[0] },
    workspace_manager: { get_active_workspace: () => ({}) },
  };
  return new LumbrexShell({ Gio: {}, GLib, Meta });
}

function call(service, method, args = []) {
  let answer;
  service[`${method}Async`](args, {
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
