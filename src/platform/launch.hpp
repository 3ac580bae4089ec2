#pragma once
// Starting another program as a process of its own.
#include <string>
#include <vector>

#include "util/result.hpp"

namespace lumbrex::platform {

// Starts the executable at path with these arguments (argv[0] is path): no shell, so nothing in
// them is interpreted; in a session of its own, so it outlives us and our process group; never
// waited for. The error is the system's text when the program cannot be started.
Status launch_detached(const std::string& path, const std::vector<std::string>& args);

}  // namespace lumbrex::platform
