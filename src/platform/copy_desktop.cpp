#include "platform/copy_desktop.hpp"

#include <unistd.h>

namespace lumbrex::platform {
namespace {

std::uint32_t own_pid() { return static_cast<std::uint32_t>(getpid()); }

}  // namespace

std::vector<WinInfo> CopyDesktop::windows() {
  auto listed_now = checked_windows();
  return listed_now ? std::move(*listed_now) : std::vector<WinInfo>{};
}

Result<std::vector<WinInfo>> CopyDesktop::checked_windows() {
  auto all = seen();
  if (!all) return fail(all.error());
  return listed(*all, own_pid());
}

std::vector<Shown> CopyDesktop::shown() {
  auto all = seen();
  return all ? shown_of(*all, own_pid()) : std::vector<Shown>{};
}

std::optional<Rect> CopyDesktop::frame(std::int64_t hwnd) {
  auto w = seen_one(hwnd);
  return w ? std::optional<Rect>(w->frame) : std::nullopt;
}

std::optional<std::uint32_t> CopyDesktop::owner(std::int64_t hwnd) {
  auto w = seen_one(hwnd);
  return w && w->pid ? std::optional<std::uint32_t>(w->pid) : std::nullopt;
}

std::string CopyDesktop::describe(std::int64_t hwnd) {
  auto w = seen_one(hwnd);
  return described(w ? &*w : nullptr);
}

std::vector<WindowDiagnosis> CopyDesktop::diagnose() {
  read_again();
  auto all = seen();
  return all ? diagnosed(*all, own_pid()) : std::vector<WindowDiagnosis>{};
}

std::optional<SeenWindow> CopyDesktop::seen_one(std::int64_t hwnd) {
  auto all = seen();
  if (!all) return std::nullopt;
  for (const SeenWindow& w : *all)
    if (w.hwnd == hwnd) return w;
  return std::nullopt;
}

}  // namespace lumbrex::platform
