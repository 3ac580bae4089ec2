#include "platform/control.hpp"

#include <unistd.h>

#include <chrono>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "logger/log.hpp"
#include "platform/connection.hpp"
#include "platform/desktop.hpp"
#include "platform/window_ops.hpp"
#include "platform/windows.hpp"
#include "platform/x11_desktop.hpp"
#include "util/i18n.hpp"

namespace lumbrex::platform {
namespace {

constexpr auto kCloseCheckDelay = std::chrono::milliseconds(1200);

void watch_close(std::int64_t hwnd) {
  std::this_thread::sleep_for(kCloseCheckDelay);
  const std::string who = "close_window hwnd=" + std::to_string(hwnd);
  if (get_rect(hwnd))
    logger::log_line("WARN", who + ": STILL ALIVE 1.2s after WM_CLOSE → " + describe(hwnd));
  else
    logger::log_line("INFO", who + ": closed ok");
}

}  // namespace

Status X11Desktop::request_close(std::int64_t hwnd) {
  auto x = x11();
  if (!x) return fail(_("대상 창을 찾을 수 없습니다"));
  auto target = find_window(*x, hwnd);
  if (!target) return fail(_("대상 창을 찾을 수 없습니다"));
  return platform::request_close(*x, *target);
}

void X11Desktop::minimize(std::int64_t hwnd) {
  auto x = x11();
  if (!x) return;
  if (auto target = find_window(*x, hwnd)) platform::minimize(*x, *target);
}

void X11Desktop::minimize_all(const std::vector<std::int64_t>& hwnds) {
  if (auto x = x11()) platform::minimize_all(*x, hwnds);
}

bool X11Desktop::controllable() {
  auto x = x11();
  return x && !x->broken();
}

Status close_window(std::int64_t hwnd) {
  const std::string id = std::to_string(hwnd);
  logger::log_line("INFO", "close_window req hwnd=" + id + " " + describe(hwnd));
  Status sent = desktop().request_close(hwnd);
  if (!sent) {
    logger::log_line("ERROR", "close_window post failed hwnd=" + id + ": " + sent.error());
    return sent;
  }
  try {
    std::thread(watch_close, hwnd).detach();
  } catch (const std::system_error&) {
    // The request went out; only the later check is lost.
    logger::log_line("WARN", "close_window hwnd=" + id + ": check not started");
  }
  return ok();
}

void minimize_window(std::int64_t hwnd) {
  logger::log_line("INFO", "minimize_window hwnd=" + std::to_string(hwnd));
  desktop().minimize(hwnd);
}

void minimize_others(const std::vector<std::int64_t>& keep) {
  std::unordered_set<std::int64_t> kept(keep.begin(), keep.end());
  const auto own = static_cast<std::uint32_t>(getpid());
  auto listed = list_windows();
  if (!listed) return;
  std::vector<std::int64_t> targets;
  for (const WinInfo& w : *listed)
    if (w.pid != own && !kept.contains(w.hwnd)) targets.push_back(w.hwnd);
  if (targets.empty()) return;
  desktop().minimize_all(targets);
}

bool accessibility_status() { return desktop().controllable(); }

bool request_accessibility() { return accessibility_status(); }

}  // namespace lumbrex::platform
