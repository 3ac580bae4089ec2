#include "platform/below_geometry.hpp"

#include <algorithm>

namespace lumbrex::platform {

SizeMode size_mode_from(const std::string& text) {
  return text == "keep" ? SizeMode::keep : SizeMode::fill;
}

Align align_from(const std::string& text) {
  if (text == "center") return Align::center;
  if (text == "right") return Align::right;
  return Align::left;
}

int top_below(const Rect& bar) { return bar.y + bar.h - kOverlap; }

int keep_x(const Rect& bar, int tw, Align align) {
  switch (align) {
    case Align::right:
      return bar.x + bar.w - tw;
    case Align::center:
      return bar.x + (bar.w - tw) / 2;  // C++ division truncates toward zero
    case Align::left:
      break;
  }
  return bar.x;
}

Point probe_point(const Rect& bar) { return {bar.x + bar.w / 2, bar.y + bar.h + kProbeOffset}; }

Rect fill_rect(const Rect& bar, std::optional<double> work_bottom) {
  const int top = top_below(bar);
  const int bottom = work_bottom ? static_cast<int>(*work_bottom) : bar.y + bar.h + kFallbackDepth;
  return {bar.x, top, bar.w, std::max(bottom - top, kMinFillHeight)};
}

std::optional<int> overshoot_height(int target_bottom, const Rect& actual) {
  if (actual.y + actual.h <= target_bottom + kOvershootTolerance) return std::nullopt;
  return std::max(target_bottom - actual.y, kMinFillHeight);
}

}  // namespace lumbrex::platform
