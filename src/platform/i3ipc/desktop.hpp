#pragma once
// The i3 IPC backend, for i3 (X11) and sway (Wayland): windows from GET_TREE, every change a
// RUN_COMMAND, the live model's push from SUBSCRIBE events, the top reservation as i3's own gaps.
#include <memory>
#include <string>

#include "platform/desktop.hpp"
#include "util/result.hpp"

namespace lumbrex::platform::i3ipc {

// Connects to the socket; fails when nothing answers there.
Result<std::unique_ptr<Desktop>> open_desktop(const std::string& socket_path);

}  // namespace lumbrex::platform::i3ipc
