#pragma once
// The kwin backend. KWin (Plasma on Wayland): a script KWin runs reports the windows to our own
// D-Bus object and carries out our requests.
#include <memory>

#include "platform/desktop.hpp"
#include "util/result.hpp"

namespace lumbrex::platform::kwin {

// Connects to the compositor; fails with the reason when it cannot be driven.
Result<std::unique_ptr<Desktop>> open_desktop();

}  // namespace lumbrex::platform::kwin
