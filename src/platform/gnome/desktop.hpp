#pragma once
// The gnome backend. GNOME Shell (Wayland): the extension we ship exports the windows and the
// operations on the session bus.
#include <memory>

#include "platform/desktop.hpp"
#include "util/result.hpp"

namespace lumbrex::platform::gnome {

// Connects to the compositor; fails with the reason when it cannot be driven.
Result<std::unique_ptr<Desktop>> open_desktop();

}  // namespace lumbrex::platform::gnome
