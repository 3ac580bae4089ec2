#pragma once
// The two records the native side hands to the pages.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace lumbrex::platform {

struct Rect {
  std::int32_t x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Rect&) const = default;
};

// A window on screen (its X id) with its owner and outer frame; native side only.
struct Shown {
  std::uint32_t id = 0;
  std::uint32_t pid = 0;
  Rect frame;
};

struct WinInfo {
  std::int64_t hwnd = 0;
  std::string title;
  std::uint32_t pid = 0;
  std::string process;
  std::string path;
  // The program's own name for itself: a Wayland app_id or the X class (WM_CLASS), which names
  // its desktop entry where the executable does not (interpreters, wrappers, sandboxes).
  std::string app_id;
};

// Truncates toward zero, never rounds.
Rect rect_from_bounds(double x, double y, double w, double h);

nlohmann::ordered_json to_json(const Rect& r);
nlohmann::ordered_json to_json(const WinInfo& w);

}  // namespace lumbrex::platform
