#pragma once
// Where a bar's hint line goes: right under the bar, as wide as it, and above the bar instead
// when the monitor has no room left below it. Pure; any one unit of length throughout.
#include "platform/types.hpp"

namespace lumbrex::bar {

platform::Rect hint_frame(const platform::Rect& bar, int hint_height,
                          const platform::Rect& monitor);

}  // namespace lumbrex::bar
