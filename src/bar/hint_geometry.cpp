#include "bar/hint_geometry.hpp"

namespace lumbrex::bar {

platform::Rect hint_frame(const platform::Rect& bar, int hint_height,
                          const platform::Rect& monitor) {
  platform::Rect below{bar.x, bar.y + bar.h, bar.w, hint_height};
  const bool room_below = below.y + below.h <= monitor.y + monitor.h;
  const bool room_above = bar.y - hint_height >= monitor.y;
  if (room_below || !room_above) return below;
  return {bar.x, bar.y - hint_height, bar.w, hint_height};
}

}  // namespace lumbrex::bar
