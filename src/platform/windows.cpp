#include "platform/windows.hpp"

#include "platform/desktop.hpp"
#include "runtime/main_thread.hpp"

namespace lumbrex::platform {

std::vector<WinInfo> list_windows_main() { return desktop().windows(); }

std::vector<Shown> shown_windows() { return desktop().shown(); }

std::optional<Rect> get_rect(std::int64_t hwnd) { return desktop().frame(hwnd); }

std::string describe(std::int64_t hwnd) { return desktop().describe(hwnd); }

Result<std::vector<WinInfo>> list_windows() {
  auto listed = runtime::run_on_main_blocking<Result<std::vector<WinInfo>>>([] {
                  return desktop().checked_windows();
                }).value_or(std::vector<WinInfo>{});
  if (listed) note_if_blind(*listed);
  return listed;
}

std::string enum_line(const std::vector<WinInfo>& windows, bool trusted) {
  std::string s = "X11 enum: " + std::to_string(windows.size()) +
                  " windows, accessibility_trusted=" + (trusted ? "true" : "false") + " sample=[";
  for (std::size_t i = 0; i < windows.size() && i < 5; ++i) {
    if (i) s += ", ";
    s += windows[i].process + "#" + std::to_string(windows[i].hwnd);
  }
  return s + "]";
}

}  // namespace lumbrex::platform
