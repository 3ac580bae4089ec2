#include "platform/x11/primary_monitor.hpp"

#include <xcb/randr.h>

#include "platform/x11/connection.hpp"

namespace lumbrex::platform {

std::optional<Box> primary_monitor() {
  auto x = x11();
  if (!x || !x->has_monitors()) return std::nullopt;
  XReply<xcb_randr_get_monitors_reply_t> r(xcb_randr_get_monitors_reply(
      x->conn(), xcb_randr_get_monitors(x->conn(), x->root(), 1), nullptr));
  if (!r) return std::nullopt;
  for (auto it = xcb_randr_get_monitors_monitors_iterator(r.get()); it.rem;
       xcb_randr_monitor_info_next(&it))
    if (it.data->primary) return Box{it.data->x, it.data->y, it.data->width, it.data->height};
  return std::nullopt;
}

}  // namespace lumbrex::platform
