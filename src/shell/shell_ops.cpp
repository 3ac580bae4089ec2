#include "shell/shell_ops.hpp"

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "shell/autostart.hpp"
#include "shell/events.hpp"
#include "shell/geometry_store.hpp"
#include "shell/hotkeys.hpp"
#include "shell/policy.hpp"
#include "shell/url_opener.hpp"
#include "shell/windows.hpp"

namespace lumbrex::shell {
namespace {
using json = nlohmann::json;
using Op = std::function<void(const json& args, AppWindow& caller, const Respond& respond)>;

// Argument decoding. Each failure becomes the one reply of the request.
struct BadArg {
  std::string text;
};

[[noreturn]] void bad(std::string_view op, std::string_view key, std::string_view problem) {
  throw BadArg{"invalid args `" + std::string(key) + "` for shell operation `" + std::string(op) +
               "`: " + std::string(problem)};
}

const json* field(const json& args, std::string_view key) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(std::string(key));
  return it == args.end() || it->is_null() ? nullptr : &*it;
}

std::string need_string(std::string_view op, const json& args, std::string_view key) {
  const json* v = field(args, key);
  if (!v) bad(op, key, "missing field `" + std::string(key) + "`");
  if (!v->is_string()) bad(op, key, "expected a string");
  return v->get<std::string>();
}

std::optional<std::string> opt_string(std::string_view op, const json& args, std::string_view key) {
  const json* v = field(args, key);
  if (!v) return std::nullopt;
  if (!v->is_string()) bad(op, key, "expected a string");
  return v->get<std::string>();
}

std::optional<int> opt_number(std::string_view op, const json& args, std::string_view key) {
  const json* v = field(args, key);
  if (!v) return std::nullopt;
  if (!v->is_number()) bad(op, key, "expected a number");
  double d = v->get<double>();
  if (!std::isfinite(d) || std::fabs(d) > 1e6) bad(op, key, "number out of range");
  return static_cast<int>(std::lround(d));
}

std::optional<bool> opt_bool(std::string_view op, const json& args, std::string_view key) {
  const json* v = field(args, key);
  if (!v) return std::nullopt;
  if (!v->is_boolean()) bad(op, key, "expected a boolean");
  return v->get<bool>();
}

AppWindow* target(std::string_view op, const json& args, const Respond& respond) {
  std::string label = need_string(op, args, "label");
  AppWindow* w = find_window(label);
  if (!w) respond->error("window `" + label + "` not found");
  return w;
}

Op window_op_of(std::string_view name, WindowOp op) {
  return [name, op](const json& args, AppWindow&, const Respond& respond) {
    if (AppWindow* w = target(name, args, respond)) respond->done(apply_window_op(*w, op));
  };
}

void create(const json& args, AppWindow&, const Respond& respond) {
  constexpr std::string_view op = "windows.create";
  WindowConfig c;
  c.label = need_string(op, args, "label");
  bool bar = is_bar_label(c.label);
  if (!may_use_bridge(c.label)) {
    respond->error("pages cannot open a window labelled `" + c.label + "`");
    return;
  }
  // A bar is a bar however it is asked for: the page's options refine the bar setup.
  c.page = opt_string(op, args, "url").value_or("index.html");
  c.title = opt_string(op, args, "title").value_or("Lumbrex");
  c.width = opt_number(op, args, "width").value_or(bar ? 900 : 800);
  c.height = opt_number(op, args, "height").value_or(bar ? 36 : 600);
  if (bar) c.min_width = 360, c.min_height = 30;
  c.x = opt_number(op, args, "x");
  c.y = opt_number(op, args, "y");
  c.decorated = opt_bool(op, args, "decorations").value_or(!bar);
  c.always_on_top = opt_bool(op, args, "alwaysOnTop").value_or(bar);
  c.focus = opt_bool(op, args, "focus").value_or(true);
  c.skip_taskbar = opt_bool(op, args, "skipTaskbar").value_or(false);
  c.resizable = opt_bool(op, args, "resizable").value_or(true);
  c.visible = opt_bool(op, args, "visible").value_or(true);
  c.centered = opt_bool(op, args, "center").value_or(false);
  if (c.width <= 0 || c.height <= 0) bad(op, c.width <= 0 ? "width" : "height", "must be positive");
  auto made = create_window(c);
  if (made)
    respond->value(nullptr);
  else
    respond->error(made.error());
}

std::string event_name(std::string_view op, const json& args) {
  std::string name = need_string(op, args, "event");
  if (!events::valid_name(name))
    bad(op, "event", "event names are letters, digits and -/:_. (at most 256)");
  return name;
}

const std::map<std::string, Op, std::less<>>& table() {
  static const std::map<std::string, Op, std::less<>> ops = {
      {"window.show", window_op_of("window.show", WindowOp::show)},
      {"window.hide", window_op_of("window.hide", WindowOp::hide)},
      {"window.focus", window_op_of("window.focus", WindowOp::focus)},
      {"window.minimize", window_op_of("window.minimize", WindowOp::minimize)},
      {"window.toggleMaximize", window_op_of("window.toggleMaximize", WindowOp::toggle_maximize)},
      {"window.close", window_op_of("window.close", WindowOp::close)},
      {"window.destroy", window_op_of("window.destroy", WindowOp::destroy)},
      {"window.outerPosition",
       [](const json& args, AppWindow&, const Respond& respond) {
         if (AppWindow* w = target("window.outerPosition", args, respond))
           respond->value(outer_position(*w));
       }},
      {"window.scaleFactor",
       [](const json& args, AppWindow&, const Respond& respond) {
         if (AppWindow* w = target("window.scaleFactor", args, respond))
           respond->value(scale_factor(*w));
       }},
      {"windows.get",
       [](const json& args, AppWindow&, const Respond& respond) {
         respond->value(find_window(need_string("windows.get", args, "label")) != nullptr);
       }},
      {"windows.create", create},
      {"events.listen",
       [](const json& args, AppWindow& caller, const Respond& respond) {
         events::listen(caller, event_name("events.listen", args));
         respond->value(nullptr);
       }},
      {"events.unlisten",
       [](const json& args, AppWindow& caller, const Respond& respond) {
         events::unlisten(caller, event_name("events.unlisten", args));
         respond->value(nullptr);
       }},
      {"events.emit",
       [](const json& args, AppWindow&, const Respond& respond) {
         std::string name = event_name("events.emit", args);
         if (events::reserved_name(name)) {
           respond->error("event `" + name + "` is reserved for the shell");
           return;
         }
         const json* payload = field(args, "payload");
         auto to = opt_string("events.emit", args, "target");
         events::deliver(name, payload ? *payload : json(nullptr), to);
         respond->value(nullptr);
       }},
      {"autostart.isEnabled",
       [](const json&, AppWindow&, const Respond& respond) {
         respond->value(autostart::is_enabled());
       }},
      {"autostart.enable",
       [](const json&, AppWindow&, const Respond& respond) { respond->done(autostart::enable()); }},
      {"autostart.disable", [](const json&, AppWindow&,
                               const Respond& respond) { respond->done(autostart::disable()); }},
      {"hotkeys.set",
       [](const json& args, AppWindow&, const Respond& respond) {
         constexpr std::string_view op = "hotkeys.set";
         bool enabled = opt_bool(op, args, "enabled").value_or(true);
         auto choice = opt_string(op, args, "modifier").value_or("ctrl_alt");
         auto modifier = parse_modifier(choice);
         if (!modifier) bad(op, "modifier", "expected \"ctrl_alt\" or \"super\"");
         json held = json::array();
         if (auto note = hotkeys_unavailable()) {
           release_hotkeys();
           respond->value({{"enabled", false},
                           {"modifier", modifier_name(*modifier)},
                           {"held", held},
                           {"unavailable", *note}});
           return;
         }
         if (enabled)
           for (auto& key : grab_hotkeys(*modifier)) held.push_back(key);
         else
           release_hotkeys();
         respond->value(
             {{"enabled", enabled}, {"modifier", modifier_name(*modifier)}, {"held", held}});
       }},
      {"page.ready",
       [](const json&, AppWindow& w, const Respond& respond) {
         page_ready(w);
         respond->value(nullptr);
       }},
      {"openUrl",
       [](const json& args, AppWindow&, const Respond& respond) {
         open_url(need_string("openUrl", args, "url"),
                  [respond](Status done) { respond->done(done); });
       }},
      {"saveWindowState",
       [](const json& args, AppWindow&, const Respond& respond) {
         const json* flags = field(args, "flags");
         if (!flags) bad("saveWindowState", "flags", "missing field `flags`");
         if (!flags->is_number_integer() && !flags->is_number_unsigned())
           bad("saveWindowState", "flags", "expected an integer");
         // Only size and position are kept, whichever flags are asked for.
         record_all_geometry();
         auto saved = geometry::save();
         if (saved)
           respond->value(nullptr);
         else
           respond->error("cannot save window state: " + saved.error());
       }},
  };
  return ops;
}
}  // namespace

bool run_shell_op(std::string_view name, const json& args, AppWindow& caller,
                  const Respond& respond) {
  auto it = table().find(name);
  if (it == table().end()) return false;
  try {
    it->second(args, caller, respond);
  } catch (const BadArg& e) {
    respond->error(e.text);
  }
  return true;
}

}  // namespace lumbrex::shell
