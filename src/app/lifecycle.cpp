#include "app/lifecycle.hpp"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "ads/banner.hpp"
#include "app/startup_checks.hpp"
#include "app/tray.hpp"
#include "bar/tab_menu.hpp"
#include "config/settings.hpp"
#include "logger/crash_hook.hpp"
#include "logger/log.hpp"
#include "logger/session.hpp"
#include "platform/control.hpp"
#include "platform/desktop.hpp"
#include "platform/reserve.hpp"
#include "platform/windows.hpp"
#include "runtime/main_thread.hpp"
#include "shell/menus.hpp"
#include "shell/screen_watch.hpp"
#include "shell/shell.hpp"
#include "shell/windows_push.hpp"
#include "telemetry/telemetry.hpp"
#include "update/handoff.hpp"
#include "util/identity.hpp"

namespace lumbrex::app {
namespace {
// Written once in setup, read at exit for the session length.
std::optional<std::chrono::steady_clock::time_point> g_start_instant;
}  // namespace

Status setup() {
  runtime::set_main_app_ready();  // MAIN_APP
  g_start_instant = std::chrono::steady_clock::now();
  // Before anything is logged: when the log itself cannot be written, standard error is all
  // that is left to tell.
  if (auto problem = data_dir_problem()) std::fprintf(stderr, "lumbrex: %s\n", problem->c_str());
  logger::prune(14);
  logger::log_line("INFO", std::string("=== Lumbrex v") + kVersion + " started ===");
  if (!logger::session_begin())
    logger::log_line("WARN",
                     "직전 세션이 정상 종료되지 않았습니다 (크래시/멈춤/강제종료 의심) — 위 로그 "
                     "마지막 줄 확인");
  if (auto problem = registered_file_problem()) logger::log_line("WARN", *problem);
  if (auto problem = config::config_problem()) logger::log_line("WARN", *problem);
  logger::reclaim_crash_handlers("the web views were created");
  telemetry::on_startup();
  platform::choose_desktop();
  logger::log_line(
      "INFO", platform::enum_line(platform::list_windows_main(), platform::accessibility_status()));
  platform::on_blind_empty_list([](const std::string& note) { shell::emit("desktop-note", note); });
  platform::start_reserve_watch();
  shell::watch_screens();
  platform::watch_windows([] {
    shell::windows_changed();
    platform::nudge_reserve_watch();
  });
  update::install_app_hooks(
      {.progress = [](const nlohmann::json& p) { shell::emit("update-progress", p, "update"); },
       .request_exit = [] { shell::request_exit(0); }});
  ads::maybe_show(telemetry::client_id());
  if (auto tray = create_tray(); !tray) return tray;
  bar::set_menu_popup([](void* window, const std::vector<bar::MenuLine>& lines) {
    std::vector<shell::MenuEntry> entries;
    for (const auto& line : lines) entries.push_back({line.id, line.label, line.separator});
    return shell::popup_menu_at_pointer(static_cast<GtkWindow*>(window), entries);
  });
  shell::add_menu_listener([](const std::string& id) {
    if (bar::is_tab_menu_id(id)) bar::handle_tab_menu_event(id);
  });
  return ok();
}

void on_exit_requested() {
  logger::session_clean_exit();
  logger::log_line("INFO", "=== Lumbrex exiting (clean) ===");
  if (g_start_instant) {
    auto run = std::chrono::steady_clock::now() - *g_start_instant;
    telemetry::send_exit(
        static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(run).count()));
  }
}

void on_exit() {
  platform::stop_reserve_watch();
  logger::session_clean_exit();
}

void on_display_lost() {
  // Losing the display at logout is an end, not a crash: the next start must not warn.
  logger::log_line("WARN", "X display connection lost; exiting");
  platform::stop_reserve_watch();
  logger::session_clean_exit();
  logger::flush_for(std::chrono::seconds(2));
}

}  // namespace lumbrex::app
