// The windows of this session on the session bus, for Lumbrex: a list of plain facts, the few
// operations on a window, the monitors' work areas and a Changed signal. Everything that comes in
// is data; nothing a caller sends is ever evaluated. Shared by both entry points (extension.js
// for GNOME 43-44, esm/extension.js for 45 and later), which hand in what their module systems
// import; the 45+ copy of this file gets an export line added when it is installed.

var BUS_NAME = 'io.github.lumbrex.Shell';
var OBJECT_PATH = '/io/github/lumbrex/Shell';
var ERROR_PREFIX = 'io.github.lumbrex.Shell.Error.';

var INTERFACE_XML = `<node>
  <interface name="io.github.lumbrex.Shell">
    <method name="GetWindows">
      <arg type="aa{sv}" direction="out" name="windows"/>
    </method>
    <method name="GetWindow">
      <arg type="t" direction="in" name="id"/>
      <arg type="a{sv}" direction="out" name="window"/>
    </method>
    <method name="MoveResize">
      <arg type="t" direction="in" name="id"/>
      <arg type="i" direction="in" name="x"/>
      <arg type="i" direction="in" name="y"/>
      <arg type="i" direction="in" name="width"/>
      <arg type="i" direction="in" name="height"/>
    </method>
    <method name="Activate">
      <arg type="t" direction="in" name="id"/>
    </method>
    <method name="Minimize">
      <arg type="t" direction="in" name="id"/>
    </method>
    <method name="Unminimize">
      <arg type="t" direction="in" name="id"/>
    </method>
    <method name="Close">
      <arg type="t" direction="in" name="id"/>
    </method>
    <method name="WorkAreas">
      <arg type="aa{sv}" direction="out" name="monitors"/>
    </method>
    <property name="Version" type="u" access="read"/>
    <signal name="Changed"/>
  </interface>
</node>`;

// Bumped when the interface changes, so that Lumbrex can tell an old extension still running.
var INTERFACE_VERSION = 1;

const WINDOW_TYPES = {};

var LumbrexShell = class LumbrexShell {
    // gi: {Gio, GLib, Meta} as the entry point imported them.
    constructor(gi) {
        this._Gio = gi.Gio;
        this._GLib = gi.GLib;
        this._Meta = gi.Meta;
        this._exported = null;
        this._ownerId = 0;
        this._changeSource = 0;
        this._globalSignals = [];
        this._windowSignals = new Map();
        if (Object.keys(WINDOW_TYPES).length === 0) {
            const T = this._Meta.WindowType;
            const names = {
                NORMAL: 'normal', DESKTOP: 'desktop', DOCK: 'dock', DIALOG: 'dialog',
                MODAL_DIALOG: 'modal_dialog', TOOLBAR: 'toolbar', MENU: 'menu', UTILITY: 'utility',
                SPLASHSCREEN: 'splashscreen', DROPDOWN_MENU: 'dropdown_menu',
                POPUP_MENU: 'popup_menu', TOOLTIP: 'tooltip', NOTIFICATION: 'notification',
                COMBO: 'combo', DND: 'dnd', OVERRIDE_OTHER: 'override_other',
            };
            for (const [key, name] of Object.entries(names)) {
                if (T[key] !== undefined)
                    WINDOW_TYPES[T[key]] = name;
            }
        }
    }

    enable() {
        const Gio = this._Gio;
        this._exported = Gio.DBusExportedObject.wrapJSObject(INTERFACE_XML, this);
        this._exported.export(Gio.DBus.session, OBJECT_PATH);
        this._ownerId = Gio.bus_own_name_on_connection(
            Gio.DBus.session, BUS_NAME, Gio.BusNameOwnerFlags.NONE, null, null);

        const display = global.display;
        this._connect(this._globalSignals, display, 'window-created',
            (_d, win) => {
                this._watchWindow(win);
                this._changed();
            });
        this._connect(this._globalSignals, display, 'notify::focus-window', () => this._changed());
        this._connect(this._globalSignals, display, 'restacked', () => this._changed());
        this._connect(this._globalSignals, display, 'workareas-changed', () => this._changed());
        this._connect(this._globalSignals, global.workspace_manager, 'active-workspace-changed',
            () => this._changed());
        for (const actor of global.get_window_actors())
            this._watchWindow(actor.meta_window);
    }

    disable() {
        for (const [win, ids] of this._windowSignals) {
            for (const id of ids)
                win.disconnect(id);
        }
        this._windowSignals.clear();
        for (const [obj, id] of this._globalSignals)
            obj.disconnect(id);
        this._globalSignals = [];
        if (this._changeSource) {
            this._GLib.source_remove(this._changeSource);
            this._changeSource = 0;
        }
        if (this._ownerId) {
            this._Gio.bus_unown_name(this._ownerId);
            this._ownerId = 0;
        }
        if (this._exported) {
            this._exported.unexport();
            this._exported = null;
        }
    }

    get Version() {
        return INTERFACE_VERSION;
    }

    // The D-Bus methods. Those that can fail answer through the invocation, with an error name
    // and a text that says what was refused.

    GetWindowsAsync(_params, invocation) {
        this._answer(invocation, () => {
            const list = this._windows().map(w => this._facts(w));
            return new this._GLib.Variant('(aa{sv})', [list]);
        });
    }

    GetWindowAsync([id], invocation) {
        this._answer(invocation, () =>
            new this._GLib.Variant('(a{sv})', [this._facts(this._find(id))]));
    }

    MoveResizeAsync([id, x, y, width, height], invocation) {
        this._answer(invocation, () => {
            const win = this._find(id);
            if (width < 1 || height < 1)
                throw this._error('InvalidArgs', `size ${width}x${height} is not a window's size`);
            if (!win.allows_move())
                throw this._error('Refused', 'the shell does not let this window be moved');
            if (win.is_fullscreen())
                win.unmake_fullscreen();
            if (win.get_maximized())
                win.unmaximize(this._Meta.MaximizeFlags.BOTH);
            // With user_op true an XWayland window took the size but not the position.
            const userOp = win.get_client_type() !== this._Meta.WindowClientType.X11;
            win.move_resize_frame(userOp, x, y, width, height);
            if (!userOp) {
                const r = win.get_frame_rect();
                if (r.x !== x || r.y !== y)
                    win.move_frame(true, x, y);
            }
            return null;
        });
    }

    ActivateAsync([id], invocation) {
        this._answer(invocation, () => {
            const win = this._find(id);
            const time = global.get_current_time();
            if (win.minimized)
                win.unminimize();
            const workspace = win.get_workspace();
            if (workspace && !win.is_on_all_workspaces() &&
                workspace !== global.workspace_manager.get_active_workspace())
                workspace.activate_with_focus(win, time);
            else
                win.activate(time);
            return null;
        });
    }

    MinimizeAsync([id], invocation) {
        this._answer(invocation, () => {
            const win = this._find(id);
            if (!win.can_minimize())
                throw this._error('Refused', 'the shell does not let this window be minimised');
            win.minimize();
            return null;
        });
    }

    UnminimizeAsync([id], invocation) {
        this._answer(invocation, () => {
            this._find(id).unminimize();
            return null;
        });
    }

    CloseAsync([id], invocation) {
        this._answer(invocation, () => {
            const win = this._find(id);
            if (!win.can_close())
                throw this._error('Refused', 'the shell does not let this window be closed');
            win.delete(global.get_current_time());
            return null;
        });
    }

    WorkAreasAsync(_params, invocation) {
        this._answer(invocation, () => {
            const display = global.display;
            const workspace = global.workspace_manager.get_active_workspace();
            const primary = display.get_primary_monitor();
            const list = [];
            for (let i = 0; i < display.get_n_monitors(); i++) {
                const g = display.get_monitor_geometry(i);
                const w = workspace.get_work_area_for_monitor(i);
                list.push(this._dict({
                    index: ['i', i],
                    primary: ['b', i === primary],
                    scale: ['d', display.get_monitor_scale(i)],
                    x: ['i', g.x], y: ['i', g.y], width: ['i', g.width], height: ['i', g.height],
                    work_x: ['i', w.x], work_y: ['i', w.y],
                    work_width: ['i', w.width], work_height: ['i', w.height],
                }));
            }
            return new this._GLib.Variant('(aa{sv})', [list]);
        });
    }

    // The windows Lumbrex may care for, front-most first.
    _windows() {
        const all = global.get_window_actors()
            .map(a => a.meta_window)
            .filter(w => w && !w.is_override_redirect());
        return global.display.sort_windows_by_stacking(all).reverse();
    }

    _find(id) {
        for (const actor of global.get_window_actors()) {
            const win = actor.meta_window;
            if (win && String(win.get_id()) === String(id))
                return win;
        }
        throw this._error('NoSuchWindow', `no window with id ${id}`);
    }

    _facts(win) {
        const r = win.get_frame_rect();
        const workspace = win.get_workspace();
        const active = global.workspace_manager.get_active_workspace();
        const sandboxed = win.get_sandboxed_app_id ? win.get_sandboxed_app_id() : null;
        const xwayland = win.get_client_type() === this._Meta.WindowClientType.X11;
        // An X window's description is its X id ("0x1a00007"), which is how Lumbrex knows its own.
        let xid = 0;
        if (xwayland) {
            const m = /^0x([0-9a-fA-F]+)/.exec(win.get_description() || '');
            if (m)
                xid = parseInt(m[1], 16);
        }
        const focus = global.display.get_focus_window();
        return this._dict({
            id: ['t', win.get_id()],
            title: ['s', win.get_title() || ''],
            wm_class: ['s', win.get_wm_class() || ''],
            wm_class_instance: ['s', win.get_wm_class_instance() || ''],
            app_id: ['s', win.get_gtk_application_id() || ''],
            sandboxed_app_id: ['s', sandboxed || ''],
            pid: ['i', win.get_pid()],
            x: ['i', r.x], y: ['i', r.y], width: ['i', r.width], height: ['i', r.height],
            minimized: ['b', win.minimized],
            workspace: ['i', workspace ? workspace.index() : -1],
            on_all_workspaces: ['b', win.is_on_all_workspaces()],
            on_active_workspace: ['b', win.located_on_workspace(active)],
            window_type: ['s', WINDOW_TYPES[win.get_window_type()] || 'other'],
            skip_taskbar: ['b', win.is_skip_taskbar()],
            xwayland: ['b', xwayland],
            xid: ['u', xid],
            focused: ['b', focus === win],
        });
    }

    _dict(fields) {
        const GLib = this._GLib;
        const out = {};
        for (const [key, [type, value]] of Object.entries(fields))
            out[key] = new GLib.Variant(type, value);
        return out;
    }

    _error(kind, text) {
        const e = new Error(text);
        e.dbusName = ERROR_PREFIX + kind;
        return e;
    }

    _answer(invocation, body) {
        let result;
        try {
            result = body();
        } catch (e) {
            invocation.return_dbus_error(e.dbusName || `${ERROR_PREFIX}Failed`, String(e.message));
            return;
        }
        invocation.return_value(result);
    }

    _connect(list, obj, signal, handler) {
        list.push([obj, obj.connect(signal, handler)]);
    }

    _watchWindow(win) {
        if (!win || this._windowSignals.has(win))
            return;
        const ids = [];
        const changed = () => this._changed();
        for (const signal of ['position-changed', 'size-changed', 'notify::minimized',
            'notify::title', 'workspace-changed'])
            ids.push(win.connect(signal, changed));
        ids.push(win.connect('unmanaged', () => {
            const own = this._windowSignals.get(win);
            if (own) {
                for (const id of own)
                    win.disconnect(id);
                this._windowSignals.delete(win);
            }
            this._changed();
        }));
        this._windowSignals.set(win, ids);
    }

    // A burst of changes (a drag sends one per frame) is told once per frame.
    _changed() {
        if (this._changeSource || !this._exported)
            return;
        this._changeSource = this._GLib.timeout_add(this._GLib.PRIORITY_DEFAULT, 16, () => {
            this._changeSource = 0;
            if (this._exported)
                this._exported.emit_signal('Changed', null);
            return this._GLib.SOURCE_REMOVE;
        });
    }
};
