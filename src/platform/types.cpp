#include "platform/types.hpp"

namespace lumbrex::platform {

Rect rect_from_bounds(double x, double y, double w, double h) {
  return {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
          static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)};
}

nlohmann::ordered_json to_json(const Rect& r) {
  return {{"x", r.x}, {"y", r.y}, {"w", r.w}, {"h", r.h}};
}

nlohmann::ordered_json to_json(const WinInfo& w) {
  return {{"hwnd", w.hwnd}, {"title", w.title}, {"pid", w.pid}, {"process", w.process},
          {"path", w.path}};
}

}  // namespace lumbrex::platform
