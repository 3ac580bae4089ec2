#include "platform/kwin/scripts.hpp"

#include <algorithm>
#include <cctype>

namespace lumbrex::platform::kwin {
namespace {

// Our own values only: the unique name (checked to be one) and numbers.
void replace_all(std::string& body, std::string_view placeholder, std::string_view value) {
  for (auto at = body.find(placeholder); at != std::string::npos;
       at = body.find(placeholder, at + value.size()))
    body.replace(at, placeholder.size(), value);
}

// What both scripts share: Plasma 6 renamed the window calls (clientList, activeClient, ... became
// windowList, activeWindow, ...), told apart by what the workspace has.
constexpr std::string_view kCommon = R"JS(
var service = "@SERVICE@", path = "/org/lumbrex/KWin", iface = "org.lumbrex.KWin";
var six = typeof workspace.windowList === "function";
function windows() { return six ? workspace.windowList() : workspace.clientList(); }
function rect(g) { return { x: g.x, y: g.y, w: g.width, h: g.height }; }
function find(id) {
  var list = windows();
  for (var i = 0; i < list.length; ++i)
    if (String(list[i].internalId) === id) return list[i];
  return null;
}
)JS";

constexpr std::string_view kWatch = R"JS(
var gone = {};
function onCurrentDesktop(c) {
  if (!c.onAllDesktops) {
    if (typeof c.desktop === "number") {
      if (c.desktop !== workspace.currentDesktop) return false;
    } else if (c.desktops) {
      var here = false;
      for (var i = 0; i < c.desktops.length; ++i)
        if (c.desktops[i].id === workspace.currentDesktop.id) here = true;
      if (!here) return false;
    }
  }
  var acts = c.activities;
  return !acts || acts.length === 0 || acts.indexOf(workspace.currentActivity) >= 0;
}
function describe(c) {
  return {
    id: String(c.internalId), x11: c.windowId ? Number(c.windowId) : 0,
    caption: String(c.caption), "class": String(c.resourceClass),
    desktopFile: c.desktopFileName ? String(c.desktopFileName) : "", pid: c.pid,
    frame: rect(c.frameGeometry), minimized: !!c.minimized, normal: !!(c.normalWindow || c.dialog),
    onCurrentDesktop: onCurrentDesktop(c), keptAboveOrBelow: !!(c.keepAbove || c.keepBelow),
    active: c === (six ? workspace.activeWindow : workspace.activeClient),
    moveable: !!c.moveable, resizeable: !!c.resizeable, closeable: !!c.closeable
  };
}
function screens() {
  var out = [];
  if (typeof workspace.numScreens === "number") {
    for (var i = 0; i < workspace.numScreens; ++i)
      out.push({ frame: rect(workspace.clientArea(KWin.ScreenArea, i, workspace.currentDesktop)),
                 work: rect(workspace.clientArea(KWin.MaximizeArea, i, workspace.currentDesktop)) });
  } else {
    // Plasma 6 keeps the output order, its primary first; 5.27 tells scripts none of it.
    var outputs = workspace.screens, order = workspace.screenOrder;
    var first = order && order.length ? String(order[0].name) : null;
    for (var j = 0; j < outputs.length; ++j)
      out.push({ frame: rect(outputs[j].geometry),
                 work: rect(workspace.clientArea(KWin.MaximizeArea, outputs[j],
                                                 workspace.currentDesktop)),
                 primary: first !== null && String(outputs[j].name) === first });
  }
  return out;
}
// Bottom first: Plasma 6 has the workspace's stacking order, 5.27 each window's place in it.
function stacking() {
  var order = workspace.stackingOrder, list = [], i;
  if (order && order.length !== undefined) {
    for (i = 0; i < order.length; ++i) list.push(order[i]);
    return list;
  }
  var all = windows();
  for (i = 0; i < all.length; ++i) list.push(all[i]);
  list.sort(function (a, b) { return a.stackingOrder - b.stackingOrder; });
  return list;
}
function state() {
  var list = stacking(), out = [];
  for (var i = list.length - 1; i >= 0; --i) {
    var c = list[i];
    if (!c || c.internalId === undefined || c.deleted || c.specialWindow) continue;
    if (gone[String(c.internalId)]) continue;
    out.push(describe(c));
  }
  return { windows: out, screens: screens() };
}
// One report in flight at a time: the changes meanwhile go out together in the next. KWin
// never calls back a call that failed, so one lost report silences this script for good: the
// beat below stops with it, which is how our side tells, and loads the script again.
var busy = false, again = false, last = "";
function send() {
  if (busy) { again = true; return; }
  again = false;
  var text;
  try {
    text = JSON.stringify(state());
  } catch (e) {
    return;  // a window half gone; its removal sends again
  }
  // What our side has already: an empty report only says that we are still here.
  var body = text === last ? "" : text;
  last = text;
  busy = true;
  callDBus(service, path, iface, "Report", body, function () {
    busy = false;
    if (again) send();
  });
}
function on(object, names, handler) {
  for (var i = 0; i < names.length; ++i) {
    var s = object[names[i]];
    if (s && typeof s.connect === "function") s.connect(handler);
  }
}
function follow(c) {
  on(c, ["frameGeometryChanged", "minimizedChanged", "clientMinimized", "clientUnminimized",
         "captionChanged", "desktopChanged", "desktopsChanged", "activitiesChanged",
         "keepAboveChanged", "keepBelowChanged", "stackingOrderChanged"], send);
}
on(workspace, ["clientAdded", "windowAdded"], function (c) { follow(c); send(); });
on(workspace, ["clientRemoved", "windowRemoved"], function (c) {
  gone[String(c.internalId)] = true;
  send();
});
on(workspace, ["clientActivated", "windowActivated", "currentDesktopChanged",
               "currentActivityChanged", "stackingOrderChanged", "numberScreensChanged",
               "screenResized", "virtualScreenGeometryChanged", "screensChanged",
               "screenOrderChanged"], send);
var all = windows();
for (var k = 0; k < all.length; ++k) follow(all[k]);
// The beat: a report (empty when nothing changed) now and then, which also catches a change no
// signal told of.
if (typeof QTimer !== "undefined") {
  var beat = new QTimer();
  beat.interval = @BEAT@;
  // The engine collects a timer that no function still in use names, and the beat stopped at
  // rest after some 40 s: this function names it.
  beat.timeout.connect(function () { if (beat.active) send(); });
  beat.start();
}
send();
)JS";

constexpr std::string_view kAct = R"JS(
function activate(c) {
  if (six) workspace.activeWindow = c; else workspace.activeClient = c;
}
var ops = {
  place: function (a) {
    var c = find(a.id);
    if (!c) return { error: "gone" };
    if (a.activate && c.minimized) c.minimized = false;
    var g = c.frameGeometry;
    if ((g.x !== a.x || g.y !== a.y) && !c.moveable) return { error: "not-moveable" };
    if (typeof c.setMaximize === "function") c.setMaximize(false, false);
    if (c.fullScreen) c.fullScreen = false;
    // A window of one size only (a fixed dialog) is moved as it is.
    g = c.frameGeometry;
    var fixed = !c.resizeable;
    c.frameGeometry = { x: a.x, y: a.y, width: fixed ? g.width : a.w, height: fixed ? g.height : a.h };
    if (a.activate) activate(c);
    return { frame: rect(c.frameGeometry) };
  },
  close: function (a) {
    var c = find(a.id);
    if (!c) return { error: "gone" };
    if (!c.closeable) return { error: "not-closeable" };
    c.closeWindow();
    return {};
  },
  minimize: function (a) {
    var refused = false;
    for (var i = 0; i < a.ids.length; ++i) {
      var c = find(a.ids[i]);
      if (!c || c.minimized) continue;
      if (c.minimizable) c.minimized = true; else refused = true;
    }
    return refused ? { error: "not-minimizable" } : {};
  }
};
// Our side hands this script its own operation's work only, by the token it was written with.
callDBus(service, path, iface, "Take", "@TOKEN@", function (body) {
  var a = JSON.parse(body), out;
  if (a.token === undefined) return;  // its operation was given up
  try {
    out = ops.hasOwnProperty(a.op) ? ops[a.op](a) : { error: "unknown-operation" };
  } catch (e) {
    out = { error: "exception: " + e };
  }
  out.token = a.token;
  callDBus(service, path, iface, "Done", JSON.stringify(out));
});
)JS";

// A unique connection name: a colon, then dot-separated runs of digits.
bool unique_name(std::string_view s) {
  if (s.size() < 4 || s.size() > 64 || s[0] != ':') return false;
  bool digit_before = false, dots = false;
  for (char c : s.substr(1)) {
    if (std::isdigit(static_cast<unsigned char>(c))) {
      digit_before = true;
    } else if (c == '.' && digit_before) {
      digit_before = false;
      dots = true;
    } else {
      return false;
    }
  }
  return dots && digit_before;
}

}  // namespace

Result<std::string> script_source(Script which, std::string_view service, std::uint64_t token) {
  if (!unique_name(service)) return fail("not a unique bus name: " + std::string(service));
  std::string body = std::string("(function () {\n\"use strict\";\n") + std::string(kCommon) +
                     std::string(which == Script::watch ? kWatch : kAct) + "})();\n";
  replace_all(body, "@SERVICE@", service);
  replace_all(body, "@BEAT@", std::to_string(kBeat.count()));
  replace_all(body, "@TOKEN@", std::to_string(token));
  return body;
}

}  // namespace lumbrex::platform::kwin
