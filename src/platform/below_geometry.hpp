#pragma once
// Where a window goes when it is put below a bar. Pure arithmetic on whole pixels.
#include <optional>
#include <string>

#include "platform/types.hpp"

namespace lumbrex::platform {

inline constexpr int kOverlap = 2;          // the window's top sits this far above the bar's bottom
inline constexpr int kProbeOffset = 2;      // the work area is looked up this far below the bar
inline constexpr int kFallbackDepth = 798;  // work-area bottom below the bar when none is found
inline constexpr int kMinFillHeight = 120;
inline constexpr int kOvershootTolerance = 2;

enum class SizeMode { fill, keep };
enum class Align { left, center, right };

// Exactly "keep" keeps the size; every other text fills.
SizeMode size_mode_from(const std::string& text);
// Exactly "center" or "right"; every other text is left.
Align align_from(const std::string& text);

// The top edge of a window below the bar.
int top_below(const Rect& bar);

// The x of a window of width tw aligned under the bar; the centre division truncates toward
// zero, so odd leftovers lean right for negative ones.
int keep_x(const Rect& bar, int tw, Align align);

struct Point {
  int x = 0, y = 0;
};
// The point whose monitor decides how far a filled window reaches.
Point probe_point(const Rect& bar);

// The rectangle a filled window takes, given the bottom of the work area under the probe
// point (none: no monitor there).
Rect fill_rect(const Rect& bar, std::optional<double> work_bottom);

// After placing a filled window whose frame reads back as actual, the height to shrink it to
// when its bottom overshoots the target bottom, or none when it fits.
std::optional<int> overshoot_height(int target_bottom, const Rect& actual);

}  // namespace lumbrex::platform
