#pragma once
// The two windows the program opens at start-up.
#include <vector>

#include "shell/shell.hpp"

namespace lumbrex::app {

std::vector<shell::WindowConfig> configured_windows();

}  // namespace lumbrex::app
