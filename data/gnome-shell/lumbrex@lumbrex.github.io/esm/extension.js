// GNOME Shell 45 and later: an ES module. Installed as extension.js beside metadata.json and
// core.js.
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import Meta from 'gi://Meta';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

import {LumbrexShell} from './core.js';

export default class LumbrexExtension extends Extension {
    enable() {
        this._service = new LumbrexShell({Gio, GLib, Meta});
        this._service.enable();
    }

    disable() {
        this._service?.disable();
        this._service = null;
    }
}
