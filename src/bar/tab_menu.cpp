#include "bar/tab_menu.hpp"

#include <gtk/gtk.h>

#include <mutex>
#include <optional>

#include "bar/identity.hpp"
#include "logger/format.hpp"
#include "logger/log.hpp"
#include "platform/launch.hpp"
#include "platform/original_place.hpp"
#include "runtime/main_thread.hpp"
#include "runtime/task_pool.hpp"
#include "util/i18n.hpp"

namespace lumbrex::bar {
namespace {
constexpr std::string_view kPrefix = "tabmenu_";

// tab_menu_actions: the newest menu's entries. Held only to swap or to copy one entry out.
std::mutex g_actions_lock;
std::vector<TabMenuAction> g_actions;

// Set once at start-up on the main thread, read only there.
PopupAtPointer g_popup;

std::optional<TabMenuAction> find_action(const std::string& id) {
  std::lock_guard lock(g_actions_lock);
  for (const auto& a : g_actions)
    if (a.id == id) return a;
  return std::nullopt;
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
}  // namespace

void set_menu_popup(PopupAtPointer popup) { g_popup = std::move(popup); }

std::string tab_menu_id(std::size_t index) { return std::string(kPrefix) + std::to_string(index); }

bool is_tab_menu_id(std::string_view id) {
  return id.size() > kPrefix.size() && id.starts_with(kPrefix);
}

std::vector<std::string> split_args(std::string_view args) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < args.size()) {
    while (i < args.size() && is_space(args[i])) ++i;
    std::size_t start = i;
    while (i < args.size() && !is_space(args[i])) ++i;
    if (i > start) out.emplace_back(args.substr(start, i - start));
  }
  return out;
}

std::vector<MenuSpec> with_put_back(std::vector<MenuSpec> items, bool has_earlier_place) {
  if (!has_earlier_place) return items;
  items.push_back({.sep = true});
  items.push_back({.label = _(kPutBackLabel), .put_back = true});
  return items;
}

std::vector<TabMenuAction> remember_tab_menu(const std::string& path, std::int64_t hwnd,
                                             const std::vector<MenuSpec>& items) {
  std::vector<TabMenuAction> fresh;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].sep) continue;
    fresh.push_back({tab_menu_id(i), path, items[i].args});
    if (items[i].put_back) fresh.back().put_back = hwnd;
  }
  {
    std::lock_guard lock(g_actions_lock);
    g_actions = fresh;
  }
  return fresh;
}

Status show_tab_menu(const Caller& bar, const std::string& path, std::int64_t hwnd,
                     const std::vector<MenuSpec>& page_items) {
  auto* window = static_cast<GtkWindow*>(bar.window);
  // Also tells that the caller is a real bar window with its X window.
  auto own = controller_hwnd(window);
  if (!own) return fail(own.error());
  const auto items = with_put_back(page_items, platform::original_place(hwnd).has_value());
  remember_tab_menu(path, hwnd, items);
  std::vector<MenuLine> lines;
  for (std::size_t i = 0; i < items.size(); ++i)
    lines.push_back({tab_menu_id(i), items[i].label, items[i].sep});

  g_object_ref(window);
  auto popup = [window, lines] {
    // A menu that cannot be shown is left out without a word, as a failed item is.
    if (g_popup) (void)g_popup(window, lines);
    g_object_unref(window);
  };
  if (runtime::is_main_thread()) {
    popup();
    return ok();
  }
  if (!runtime::post_to_main(popup)) {
    g_object_unref(window);
    return fail("the main loop is not running");
  }
  return ok();
}

bool handle_tab_menu_event(const std::string& id) {
  auto action = find_action(id);
  if (!action) return false;
  if (action->put_back) {
    // The bar sees the window move away from below it and shows the tab detached. Off the
    // main thread: the desktop may take up to its deadline to answer.
    runtime::run_task([hwnd = *action->put_back] {
      logger::run_logging_exceptions("tab menu put back", [hwnd] {
        if (Status back = platform::put_back(hwnd); !back)
          logger::log_line("WARN", "tab menu put back failed: " + back.error());
      });
    });
    return true;
  }
  if (action->path.empty()) return true;
  auto started = platform::launch_detached(action->path, split_args(action->args));
  // The path is another program's executable and the arguments come from the page.
  const std::string path = logger::outside_field(action->path);
  if (started)
    logger::log_line("INFO",
                     "tab menu: open -na " + path + " " + logger::outside_field(action->args));
  else
    logger::log_line("ERROR", "tab menu open 실패 " + path + ": " + started.error());
  return true;
}

}  // namespace lumbrex::bar
