#include "platform/frame_math.hpp"

#include <algorithm>
#include <limits>

namespace lumbrex::platform {

int cardinal(std::uint32_t value) {
  return static_cast<int>(std::min<std::int64_t>(value, kMaxCardinal));
}

std::int32_t saturate32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

FrameExtents extents_from(std::span<const std::uint32_t> v) {
  if (v.size() < 4) return {};
  return {cardinal(v[0]), cardinal(v[1]), cardinal(v[2]), cardinal(v[3])};
}

Rect frame_rect(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height,
                std::int64_t border, const FrameExtents& e) {
  return Rect{saturate32(x - border - e.left), saturate32(y - border - e.top),
              saturate32(width + 2 * border + e.left + e.right),
              saturate32(height + 2 * border + e.top + e.bottom)};
}

}  // namespace lumbrex::platform
