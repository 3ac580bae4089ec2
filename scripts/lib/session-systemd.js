// The part of a session's systemd that GNOME Shell speaks to, for a headless shell that runs
// without one (with lib/own-unit.c, which tells the shell it runs in a unit):
//   gjs session-systemd.js UNIT...
// GetUnit knows the units named on the command line and no other; StartUnit and StopUnit finish
// their job at once, as for a target with nothing in it. GNOME Shell 43 starts ibus-daemon itself
// when systemd does not know IBus's unit, and does it by running JavaScript in the forked child
// before exec: a child forked while another thread of the shell held GLib's type lock waits on
// that lock for ever, and the shell with it. A session under systemd never takes that path;
// neither does ours.
const {Gio, GLib} = imports.gi;

const known = new Set(ARGV);
const manager = `<node><interface name="org.freedesktop.systemd1.Manager">
  <method name="GetUnit"><arg type="s" direction="in"/><arg type="o" direction="out"/></method>
  <method name="StartUnit">
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="o" direction="out"/>
  </method>
  <method name="StopUnit">
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="o" direction="out"/>
  </method>
  <signal name="JobRemoved">
    <arg type="u"/><arg type="o"/><arg type="s"/><arg type="s"/>
  </signal>
</interface></node>`;

const escaped = name => name.replace(/[^A-Za-z0-9]/g,
    c => `_${c.charCodeAt(0).toString(16).padStart(2, '0')}`);
let lastJob = 0;
let exported = null;

// The job's path is the caller's before it hears that the job ended.
function runJob(unit, invocation) {
    const id = ++lastJob;
    const job = `/org/freedesktop/systemd1/job/${id}`;
    invocation.return_value(new GLib.Variant('(o)', [job]));
    GLib.idle_add(GLib.PRIORITY_DEFAULT, () => {
        exported.emit_signal('JobRemoved', new GLib.Variant('(uoss)', [id, job, unit, 'done']));
        return GLib.SOURCE_REMOVE;
    });
}

const loop = new GLib.MainLoop(null, false);
exported = Gio.DBusExportedObject.wrapJSObject(manager, {
    GetUnitAsync([unit], invocation) {
        if (!known.has(unit)) {
            invocation.return_dbus_error('org.freedesktop.systemd1.NoSuchUnit',
                `Unit ${unit} not loaded.`);
            return;
        }
        invocation.return_value(
            new GLib.Variant('(o)', [`/org/freedesktop/systemd1/unit/${escaped(unit)}`]));
    },
    StartUnitAsync([unit], invocation) {
        runJob(unit, invocation);
    },
    StopUnitAsync([unit], invocation) {
        runJob(unit, invocation);
    },
});
exported.export(Gio.DBus.session, '/org/freedesktop/systemd1');
Gio.bus_own_name_on_connection(Gio.DBus.session, 'org.freedesktop.systemd1',
    Gio.BusNameOwnerFlags.NONE, null, () => loop.quit());
loop.run();
