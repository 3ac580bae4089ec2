#pragma once
// Whether a key on the root window is taken, asked on a connection of the test's own.
#include <xcb/xcb.h>

#include <cstdint>

namespace lumbrex::testing {

// Whether a client may grab the key with this keysym and these modifiers on the root, that is,
// whether nobody else holds it. The trial grab goes with the connection.
bool key_is_free(std::uint16_t modifiers, xcb_keysym_t keysym);

}  // namespace lumbrex::testing
