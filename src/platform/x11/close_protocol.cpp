#include "platform/x11/close_protocol.hpp"

#include "platform/x11/connection.hpp"
#include "platform/x11/window_ops.hpp"

namespace lumbrex::platform {

bool asks_to_close(std::uint32_t xid) {
  auto x = x11();
  return x && xid != XCB_WINDOW_NONE && takes_delete(*x, xid).value_or(false);
}

}  // namespace lumbrex::platform
