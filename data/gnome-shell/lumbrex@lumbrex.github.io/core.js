// The windows of this session on the session bus, for Lumbrex: a list of plain facts, the few
// operations on a window, the monitors' work areas and a Changed signal. Everything that comes in
// is data; nothing a caller sends is ever evaluated. Shared by both entry points (extension.js
// for GNOME 43-44, esm/extension.js for 45 and later), which hand in what their module systems
// import; the 45+ copy of this file gets an export line added when it is installed.
//
// Window titles and pids, and the power to close, move and focus any window, are for Lumbrex
// alone. The bus cannot tell us who a caller is, only its unique name, so a Lumbrex proves it by
// leaving a ticket named after its unique name in TICKET_DIR under the user's runtime directory
// (0700, tmpfs), which only the user's own unconfined processes can write: the same ones that
// could edit this extension's files anyway, and not sandboxed programs, which reach the bus but
// not that directory. A caller without a ticket is answered AccessDenied and hears no Changed.

var BUS_NAME = 'io.github.lumbrex.Shell';
var OBJECT_PATH = '/io/github/lumbrex/Shell';
var ERROR_PREFIX = 'io.github.lumbrex.Shell.Error.';
var ACCESS_DENIED = 'org.freedesktop.DBus.Error.AccessDenied';
// Under the user's runtime directory; the file is the caller's unique name.
var TICKET_DIR = 'lumbrex/gnome-shell';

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

// Bumped when the interface or its rules change, so that Lumbrex can tell an old extension
// still running and refresh the user's copy.
var INTERFACE_VERSION = 3;

// Windows the shell draws for itself or the desktop: not ours to move, focus or close.
const UNTOUCHABLE_TYPES = ['dock', 'desktop'];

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
        this._connection = null;
        // Admitted unique names, each with its NameOwnerChanged subscription.
        this._callers = new Map();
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
        this._connection = Gio.DBus.session;
        this._exported = Gio.DBusExportedObject.wrapJSObject(INTERFACE_XML, this);
        this._exported.export(this._connection, OBJECT_PATH);
        this._ownerId = Gio.bus_own_name_on_connection(
            this._connection, BUS_NAME, Gio.BusNameOwnerFlags.NONE, null, null);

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
        for (const name of [...this._callers.keys()])
            this._forget(name);
        this._connection = null;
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
            const win = this._operable(id);
            if (width < 1 || height < 1)
                throw this._error('InvalidArgs', `size ${width}x${height} is not a window's size`);
            [x, y, width, height] = this._onMonitors(x, y, width, height);
            if (!win.allows_move())
                throw this._error('Refused', 'the shell does not let this window be moved');
            if (win.is_fullscreen())
                win.unmake_fullscreen();
            // Mutter 49 dropped the flags: is_maximized() and a plain unmaximize() replace them.
            if (typeof win.is_maximized === 'function') {
                if (win.is_maximized())
                    win.unmaximize();
            } else if (win.get_maximized()) {
                win.unmaximize(this._Meta.MaximizeFlags.BOTH);
            }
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
            const win = this._operable(id);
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
            const win = this._operable(id);
            if (!win.can_minimize())
                throw this._error('Refused', 'the shell does not let this window be minimised');
            win.minimize();
            return null;
        });
    }

    UnminimizeAsync([id], invocation) {
        this._answer(invocation, () => {
            this._operable(id).unminimize();
            return null;
        });
    }

    CloseAsync([id], invocation) {
        this._answer(invocation, () => {
            const win = this._operable(id);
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

    // Override-redirect windows (menus, tooltips) are not in the list, so no id names them.
    _find(id) {
        for (const actor of global.get_window_actors()) {
            const win = actor.meta_window;
            if (win && !win.is_override_redirect() && String(win.get_id()) === String(id))
                return win;
        }
        throw this._error('NoSuchWindow', `no window with id ${id}`);
    }

    _operable(id) {
        const win = this._find(id);
        const type = WINDOW_TYPES[win.get_window_type()];
        if (UNTOUCHABLE_TYPES.includes(type))
            throw this._error('Refused', `the shell's own ${type} window is not Lumbrex's to change`);
        return win;
    }

    // A frame no larger than the monitors' bounding box, its top-left corner on it: a window
    // cannot be sent out of reach or grown without bound.
    _onMonitors(x, y, width, height) {
        const display = global.display;
        let left = Infinity, top = Infinity, right = -Infinity, bottom = -Infinity;
        for (let i = 0; i < display.get_n_monitors(); i++) {
            const g = display.get_monitor_geometry(i);
            left = Math.min(left, g.x);
            top = Math.min(top, g.y);
            right = Math.max(right, g.x + g.width);
            bottom = Math.max(bottom, g.y + g.height);
        }
        if (left === Infinity)
            throw this._error('Refused', 'the shell shows no monitor');
        const w = Math.min(width, right - left), h = Math.min(height, bottom - top);
        const clamp = (v, lo, hi) => Math.max(lo, Math.min(v, hi));
        return [clamp(x, left, right - 1), clamp(y, top, bottom - 1), w, h];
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
        // Mutter tells "below" by the stacking layer it keeps such a window in.
        const StackLayer = this._Meta.StackLayer;
        const below = typeof win.get_layer === 'function' && StackLayer !== undefined &&
            win.get_layer() === StackLayer.BOTTOM;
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
            kept_above: ['b', win.is_above()],
            kept_below: ['b', below],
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

    // Every method answers here, so none runs for a caller that was not admitted.
    _answer(invocation, body) {
        const sender = invocation.get_sender();
        if (!this._admits(sender)) {
            invocation.return_dbus_error(ACCESS_DENIED,
                `${sender} is not Lumbrex: only Lumbrex may call ${BUS_NAME}`);
            return;
        }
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
            'notify::title', 'notify::above', 'workspace-changed'])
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

    _admits(sender) {
        if (this._callers.has(sender))
            return true;
        if (!this._connection || !this._hasTicket(sender))
            return false;
        // A unique name is never given twice on one bus: once it is gone, so is the admission.
        const id = this._connection.signal_subscribe('org.freedesktop.DBus',
            'org.freedesktop.DBus', 'NameOwnerChanged', '/org/freedesktop/DBus', sender,
            this._Gio.DBusSignalFlags.NONE, (_c, _s, _p, _i, _n, params) => {
                const [name, , owner] = params.deepUnpack();
                if (name === sender && owner === '')
                    this._forget(sender);
            });
        this._callers.set(sender, id);
        return true;
    }

    _forget(name) {
        const id = this._callers.get(name);
        this._callers.delete(name);
        if (id && this._connection)
            this._connection.signal_unsubscribe(id);
    }

    // The ticket is a regular file of the user's, readable by the user alone, in a directory
    // chain under the runtime directory that nobody else can write into.
    _hasTicket(sender) {
        if (typeof sender !== 'string' || !/^:[A-Za-z0-9_.-]+$/.test(sender))
            return false;
        const Gio = this._Gio;
        const uid = Gio.Credentials.new().get_unix_user();
        const base = this._GLib.get_user_runtime_dir();
        const parts = [base, ...TICKET_DIR.split('/'), sender];
        let path = '';
        for (let i = 0; i < parts.length; i++) {
            path = i === 0 ? parts[0] : `${path}/${parts[i]}`;
            const last = i === parts.length - 1;
            let info;
            try {
                info = Gio.File.new_for_path(path).query_info('standard::type,unix::uid,unix::mode',
                    Gio.FileQueryInfoFlags.NOFOLLOW_SYMLINKS, null);
            } catch (e) {
                return false;
            }
            const type = info.get_file_type();
            const mode = info.get_attribute_uint32('unix::mode');
            if (info.get_attribute_uint32('unix::uid') !== uid)
                return false;
            if (last ? type !== Gio.FileType.REGULAR || (mode & 0o077) !== 0
                : type !== Gio.FileType.DIRECTORY || (mode & 0o022) !== 0)
                return false;
        }
        return true;
    }

    // A burst of changes (a drag sends one per frame) is told once per frame, to the admitted
    // callers alone: the signal carries nothing, but when windows change is itself a fact.
    _changed() {
        if (this._changeSource || !this._exported)
            return;
        this._changeSource = this._GLib.timeout_add(this._GLib.PRIORITY_DEFAULT, 16, () => {
            this._changeSource = 0;
            if (this._exported && this._connection) {
                for (const name of this._callers.keys()) {
                    try {
                        this._connection.emit_signal(name, OBJECT_PATH, BUS_NAME, 'Changed', null);
                    } catch (e) {
                        // Gone between its NameOwnerChanged and now.
                    }
                }
            }
            return this._GLib.SOURCE_REMOVE;
        });
    }
};
