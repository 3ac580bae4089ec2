#pragma once
// The shell's own operations offered to pages beside the commands: windows, events, start at
// login, the URL opener and the window-geometry store.
#include <nlohmann/json.hpp>
#include <string_view>

#include "shell/bridge.hpp"

namespace lumbrex::shell {

// False when there is no such operation; otherwise respond is answered exactly once.
bool run_shell_op(std::string_view name, const nlohmann::json& args, AppWindow& caller,
                  const Respond& respond);

}  // namespace lumbrex::shell
