#pragma once
// Other programs' windows as the run's desktop backend sees them (platform::desktop()), for tests
// that drive a compositor through it: the list's entries, and frames waited for.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/desktop.hpp"
#include "wait.hpp"

namespace lumbrex::testing {

// The first listed window of a process (with this title, when one is given).
inline std::optional<platform::WinInfo> listed(const std::string& process,
                                               const std::string& title = "") {
  for (const platform::WinInfo& w : platform::desktop().windows())
    if (w.process == process && (title.empty() || w.title == title)) return w;
  return std::nullopt;
}

// "x,y wxh", or "none".
inline std::string describe(const std::optional<platform::Rect>& r) {
  if (!r) return "none";
  return std::to_string(r->x) + "," + std::to_string(r->y) + " " + std::to_string(r->w) + "x" +
         std::to_string(r->h);
}

// Waits until the window's frame satisfies pred; a failure says what and where the window was.
inline bool frame_is(std::int64_t hwnd, const std::function<bool(const platform::Rect&)>& pred,
                     const char* what) {
  std::optional<platform::Rect> last;
  bool ok =
      wait_until([&] { return (last = platform::desktop().frame(hwnd)) && pred(*last); }, 20s);
  if (!ok) ADD_FAILURE() << what << ": at " << describe(last);
  return ok;
}

}  // namespace lumbrex::testing
