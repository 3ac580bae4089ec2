#include "commands/dispatcher.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "bar/hint_window.hpp"
#include "bar/identity.hpp"
#include "bar/self.hpp"
#include "commands/args.hpp"
#include "commands/menu_spec.hpp"
#include "commands/system_load.hpp"
#include "config/settings.hpp"
#include "logger/format.hpp"
#include "logger/log.hpp"
#include "logger/paths.hpp"
#include "platform/control.hpp"
#include "platform/diagnosis.hpp"
#include "platform/icons.hpp"
#include "platform/original_place.hpp"
#include "platform/placement.hpp"
#include "platform/reserve.hpp"
#include "platform/windows.hpp"
#include "runtime/child_env.hpp"
#include "runtime/latest_lane.hpp"
#include "runtime/main_thread.hpp"
#include "runtime/task_pool.hpp"
#include "store/page_state.hpp"
#include "store/registered.hpp"
#include "telemetry/telemetry.hpp"
#include "update/check.hpp"
#include "update/handoff.hpp"
#include "util/identity.hpp"

namespace lumbrex::commands {
namespace {

using Work = std::function<Result<Value>()>;
// What one log_event line may carry: a level is a word, a message a few lines' worth.
constexpr std::size_t kLevelBytes = 64;
constexpr std::size_t kPageMessageBytes = 64 * 1024;
// Latest: a task of which, per calling window, one runs and only the newest waits (follows
// during a drag of the bar).
enum class Runs { Now, Task, Latest };

struct Command {
  std::string_view name;
  Runs runs;
  // Decodes the arguments (throwing ArgError) and returns the work to run.
  Work (*prepare)(const Args&, const Caller&);
};

Result<Value> null_or(const Status& s) {
  if (!s) return Error{s.error()};
  return Value(nullptr);
}

Result<Value> rect_or(const Result<platform::Rect>& r) {
  if (!r) return Error{r.error()};
  return platform::to_json(*r);
}

Value optional_rect(const std::optional<platform::Rect>& r) {
  return r ? platform::to_json(*r) : Value(nullptr);
}

void reveal_folder(const std::filesystem::path& dir) {
  (void)runtime::open_with_default(dir);  // no file manager: nothing to show
}

Result<Value> window_list() {
  auto listed = platform::list_windows();
  if (!listed) return Error{listed.error()};
  Value out = Value::array();
  for (const auto& w : *listed) out.push_back(platform::to_json(w));
  return out;
}

// Placement blocks on the X server and on the main thread, so it runs on the pool.
using Place = std::function<Result<platform::Rect>(std::int64_t, std::int64_t, const std::string&,
                                                   const std::string&)>;

Work placement(const Args& a, const Caller& c, Place place) {
  auto target = a.integer("target");
  auto size_mode = a.text("sizeMode");
  auto align = a.text("align");
  // The bar's id is read here, on the main thread, where GTK may be asked.
  auto bar = bar::controller_hwnd(static_cast<GtkWindow*>(c.window));
  return [=]() -> Result<Value> {
    if (!bar) return Error{bar.error()};
    return rect_or(place(*bar, target, size_mode, align));
  };
}

// Where the window stood before a bar first took it, as an earlier run of the program saw it.
std::optional<platform::Rect> original_place_arg(const Args& a) {
  auto n = a.optional_numbers("original", {"x", "y", "w", "h"});
  if (!n) return std::nullopt;
  const auto fits = [](std::int64_t v, std::int64_t low) {
    return v >= low && v <= std::numeric_limits<int>::max();
  };
  constexpr auto kLowest = std::numeric_limits<int>::min();
  if (!fits((*n)[0], kLowest) || !fits((*n)[1], kLowest) || !fits((*n)[2], 1) || !fits((*n)[3], 1))
    a.reject("original", "expected a rectangle with a positive width and height");
  return platform::Rect{static_cast<int>((*n)[0]), static_cast<int>((*n)[1]),
                        static_cast<int>((*n)[2]), static_cast<int>((*n)[3])};
}

const std::array kCommands = {
    Command{"list_windows", Runs::Now,
            [](const Args&, const Caller&) -> Work { return [] { return window_list(); }; }},
    // Why each window is or is not a tab: a full read of every managed window, off the loop.
    Command{"diagnose_windows", Runs::Task,
            [](const Args&, const Caller&) -> Work {
              return [] {
                Value out = Value::array();
                for (const auto& d : platform::diagnose_windows()) out.push_back(platform::to_json(d));
                return Result<Value>(std::move(out));
              };
            }},
    Command{"get_icon", Runs::Now,
            [](const Args& a, const Caller&) -> Work {
              auto path = a.text("path");
              auto app_id = a.optional_text("appId");
              return [path, app_id]() -> Result<Value> {
                auto url = platform::get_icon(path, app_id);
                return url ? Value(*url) : Value(nullptr);
              };
            }},
    Command{"get_window_rect", Runs::Now,
            [](const Args& a, const Caller&) -> Work {
              auto hwnd = a.integer("hwnd");
              return [hwnd] { return Result<Value>(optional_rect(platform::get_window_rect(hwnd))); };
            }},
    Command{"attach_below", Runs::Task,
            [](const Args& a, const Caller& c) {
              auto original = original_place_arg(a);
              return placement(a, c,
                               [original](std::int64_t bar, std::int64_t target,
                                          const std::string& size_mode, const std::string& align) {
                                 return platform::attach_below(bar, target, size_mode, align,
                                                               original);
                               });
            }},
    // Where the put-back would take the window: the page keeps it for the next run.
    Command{"original_place", Runs::Now,
            [](const Args& a, const Caller&) -> Work {
              auto hwnd = a.integer("hwnd");
              return [hwnd] { return Result<Value>(optional_rect(platform::original_place(hwnd))); };
            }},
    Command{"follow_below", Runs::Latest,
            [](const Args& a, const Caller& c) { return placement(a, c, platform::follow_below); }},
    // What reaches the desktop's peer waits up to its deadline, never on the main thread; the
    // reads above answer from the backend's copy.
    Command{"close_window", Runs::Task,
            [](const Args& a, const Caller&) -> Work {
              auto hwnd = a.integer("hwnd");
              return [hwnd] { return null_or(platform::close_window(hwnd)); };
            }},
    Command{"minimize_window", Runs::Task,
            [](const Args& a, const Caller&) -> Work {
              auto hwnd = a.integer("hwnd");
              return [hwnd] {
                platform::minimize_window(hwnd);
                return Result<Value>(Value(nullptr));
              };
            }},
    Command{"minimize_others", Runs::Task,
            [](const Args& a, const Caller&) -> Work {
              auto keep = a.integers("keep");
              return [keep] {
                platform::minimize_others(keep);
                return Result<Value>(Value(nullptr));
              };
            }},
    Command{"accessibility_status", Runs::Now,
            [](const Args&, const Caller&) -> Work {
              return [] { return Result<Value>(Value(platform::accessibility_status())); };
            }},
    Command{"request_accessibility", Runs::Now,
            [](const Args&, const Caller&) -> Work {
              return [] { return Result<Value>(Value(platform::request_accessibility())); };
            }},
    Command{"reserve_if_docked", Runs::Now,
            [](const Args&, const Caller& c) -> Work {
              return [c]() -> Result<Value> {
                auto bar = bar::controller_hwnd(static_cast<GtkWindow*>(c.window));
                if (!bar) return Error{bar.error()};
                platform::auto_reserve_if_docked(*bar, bar::bar_thickness(c));
                return Value(nullptr);
              };
            }},
    Command{"set_no_activate", Runs::Now,
            [](const Args&, const Caller& c) -> Work {
              return [c] { return null_or(bar::set_no_activate(c)); };
            }},
    Command{"collapse_self", Runs::Now,
            [](const Args&, const Caller& c) -> Work {
              return [c] { return null_or(bar::collapse_self(c)); };
            }},
    Command{"dock_side", Runs::Now,
            [](const Args& a, const Caller& c) -> Work {
              auto mode = a.text("mode");
              return [c, mode] { return null_or(bar::dock_side(c, mode)); };
            }},
    // The bar's hint line, shown in a window of its own under the bar.
    Command{"show_hint", Runs::Now,
            [](const Args& a, const Caller& c) -> Work {
              auto text = a.text("text");
              return [c, text] { return null_or(bar::show_hint(c, text)); };
            }},
    Command{"begin_bar_drag", Runs::Now,
            [](const Args&, const Caller& c) -> Work {
              return [c] { return null_or(bar::begin_bar_drag(c)); };
            }},
    Command{"bar_drag_move", Runs::Now,
            [](const Args&, const Caller& c) -> Work {
              return [c] { return null_or(bar::bar_drag_move(c)); };
            }},
    Command{"show_tab_menu", Runs::Now,
            [](const Args& a, const Caller& c) -> Work {
              auto path = a.text("path");
              auto hwnd = a.integer("hwnd");
              auto items = menu_specs("show_tab_menu", "items", a.objects("items"));
              return [c, path, hwnd, items] {
                return null_or(bar::show_tab_menu(c, path, hwnd, items));
              };
            }},
    Command{"get_registered", Runs::Now,
            [](const Args&, const Caller&) -> Work {
              return []() -> Result<Value> {
                auto text = store::get_registered();
                if (!text) return Error{text.error()};
                return Value(*text);
              };
            }},
    Command{"set_registered", Runs::Now,
            [](const Args& a, const Caller&) -> Work {
              auto data = a.text("data");
              return [data] { return null_or(store::set_registered(data)); };
            }},
    // The durable copy of the page-storage values that outlive a restart.
    Command{"get_page_state", Runs::Now,
            [](const Args&, const Caller&) -> Work {
              return []() -> Result<Value> {
                auto state = store::get_page_state();
                if (!state) return Error{state.error()};
                return Value(*state);
              };
            }},
    Command{"set_page_value", Runs::Now,
            [](const Args& a, const Caller&) -> Work {
              auto key = a.text("key");
              auto value = a.text("value");
              return [key, value] { return null_or(store::set_page_value(key, value)); };
            }},
    Command{"log_event", Runs::Now,
            [](const Args& a, const Caller&) -> Work {
              // Pages log what they were given too (a service's text, an error's message): a
              // bound on each keeps one line from growing without end.
              auto level = logger::outside_field(a.text("level"), kLevelBytes);
              auto msg = logger::outside_field(a.text("msg"), kPageMessageBytes);
              return [level, msg] {
                logger::log_line(level, msg);
                return Result<Value>(Value(nullptr));
              };
            }},
    Command{"open_logs", Runs::Now,
            [](const Args&, const Caller&) -> Work {
              return [] {
                reveal_folder(logger::log_dir());
                return Result<Value>(Value(nullptr));
              };
            }},
    Command{"app_version", Runs::Now,
            [](const Args&, const Caller&) -> Work {
              return [] { return Result<Value>(Value(kVersion)); };
            }},
    // The maker's site, a setting, for the settings window's links.
    Command{"site_url", Runs::Now,
            [](const Args&, const Caller&) -> Work {
              return [] { return Result<Value>(Value(config::setting(config::kSiteUrl))); };
            }},
    Command{"system_load", Runs::Now,
            [](const Args&, const Caller&) -> Work {
              return [] { return Result<Value>(system_load()); };
            }},
    Command{"check_update", Runs::Task,
            [](const Args&, const Caller&) -> Work { return [] { return update::check_update(); }; }},
    Command{"pending_update", Runs::Now,
            [](const Args&, const Caller&) -> Work {
              return [] { return Result<Value>(update::pending_update()); };
            }},
    Command{"download_and_apply_update", Runs::Task,
            [](const Args& a, const Caller&) -> Work {
              auto url = a.text("url");
              auto sha256 = a.text("sha256");
              return [url, sha256] { return null_or(update::download_and_apply_update(url, sha256)); };
            }},
    Command{"telemetry_status", Runs::Now,
            [](const Args&, const Caller&) -> Work {
              return [] { return Result<Value>(Value(telemetry::consent_status())); };
            }},
    Command{"set_telemetry", Runs::Now,
            [](const Args& a, const Caller&) -> Work {
              bool enabled = a.boolean("enabled");
              return [enabled] {
                telemetry::set_telemetry(enabled);
                return Result<Value>(Value(nullptr));
              };
            }},
    Command{"allow_shutdown_close", Runs::Now,
            [](const Args&, const Caller&) -> Work { return [] { return Result<Value>(Value(nullptr)); }; }},
    Command{"run_as_admin_status", Runs::Now,
            [](const Args&, const Caller&) -> Work { return [] { return Result<Value>(Value(false)); }; }},
    Command{"set_run_as_admin", Runs::Now,
            [](const Args& a, const Caller&) -> Work {
              a.boolean("enabled");
              return [] { return Result<Value>(Value(nullptr)); };
            }},
    Command{"relaunch_as_admin", Runs::Now,
            [](const Args&, const Caller&) -> Work { return [] { return Result<Value>(Value(nullptr)); }; }},
};
static_assert(kCommands.size() == 38);

const Command* find(std::string_view name) {
  auto it = std::find_if(kCommands.begin(), kCommands.end(),
                         [&](const Command& c) { return c.name == name; });
  return it == kCommands.end() ? nullptr : &*it;
}

}  // namespace

Result<Value> run_guarded(std::string_view name, const std::function<Result<Value>()>& work) {
  // A worker thread or a main-loop callback that lets an exception escape ends the process;
  // the page gets the same kind of answer as any failed command instead.
  try {
    return work();
  } catch (const std::exception& e) {
    return fail("internal error in `" + std::string(name) + "`: " + e.what());
  } catch (...) {
    return fail("internal error in `" + std::string(name) + "`");
  }
}

bool dispatch(std::string_view name, const nlohmann::json& args, const Caller& caller,
              Reply reply) {
  const Command* command = find(name);
  if (!command) return false;
  Work work;
  try {
    work = command->prepare(Args(command->name, args), caller);
  } catch (const ArgError& e) {
    reply(fail(e.what()));
    return true;
  }
  if (command->runs == Runs::Now) {
    reply(run_guarded(command->name, work));
    return true;
  }
  if (command->runs == Runs::Latest) {
    static auto* lanes = new runtime::LatestLanes<Result<Value>>(
        [](std::function<void()> job) { runtime::run_task(std::move(job)); });
    lanes->submit(
        caller.label, [name = command->name, work] { return run_guarded(name, work); },
        [reply](const Result<Value>& result) {
          runtime::post_to_main([result, reply] { reply(result); });
        });
    return true;
  }
  runtime::run_task([name = command->name, work = std::move(work), reply = std::move(reply)] {
    auto result = std::make_shared<Result<Value>>(run_guarded(name, work));
    // The loop may already be gone at exit; then nobody is left to answer.
    runtime::post_to_main([result, reply] { reply(std::move(*result)); });
  });
  return true;
}

}  // namespace lumbrex::commands
