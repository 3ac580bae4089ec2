#include "platform/types.hpp"

#include <cmath>
#include <limits>

namespace lumbrex::platform {

namespace {
// A cast of a value the type cannot hold is undefined; such bounds saturate instead.
std::int32_t truncated(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}
}  // namespace

Rect rect_from_bounds(double x, double y, double w, double h) {
  return {truncated(x), truncated(y), truncated(w), truncated(h)};
}

nlohmann::ordered_json to_json(const Rect& r) {
  return {{"x", r.x}, {"y", r.y}, {"w", r.w}, {"h", r.h}};
}

nlohmann::ordered_json to_json(const WinInfo& w) {
  return {{"hwnd", w.hwnd},       {"title", w.title}, {"pid", w.pid},
          {"process", w.process}, {"path", w.path},   {"appId", w.app_id}};
}

}  // namespace lumbrex::platform
