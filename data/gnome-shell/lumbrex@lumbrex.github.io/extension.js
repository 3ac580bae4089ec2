// GNOME Shell 43-44: the legacy module system.
const {Gio, GLib, Meta} = imports.gi;
const Me = imports.misc.extensionUtils.getCurrentExtension();

let service = null;

function init() {
}

function enable() {
    service = new Me.imports.core.LumbrexShell({Gio, GLib, Meta});
    service.enable();
}

function disable() {
    if (service)
        service.disable();
    service = null;
}
