#include "platform/x11/close_protocol.hpp"

#include <algorithm>

#include "platform/x11/connection.hpp"

namespace lumbrex::platform {

bool asks_to_close(std::uint32_t xid) {
  auto x = x11();
  if (!x || xid == XCB_WINDOW_NONE) return false;
  const auto protocols =
      values32(property_reply(*x, get_property(*x, xid, x->ewmh()->WM_PROTOCOLS)).get());
  return std::find(protocols.begin(), protocols.end(), x->icccm().WM_DELETE_WINDOW) !=
         protocols.end();
}

}  // namespace lumbrex::platform
