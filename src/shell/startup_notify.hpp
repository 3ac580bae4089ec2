#pragma once
// Startup notification for a start that another process answered: the launcher shows its
// busy cursor until the id it gave is completed, and the process it started has ended.
#include <string>

namespace lumbrex::shell {

// Completes the launcher's startup sequence id ("" does nothing). Main thread only.
void complete_startup(const std::string& id);

}  // namespace lumbrex::shell
