#pragma once
// Opening web addresses in the user's browser. Main thread only.
#include <functional>
#include <string>

#include "util/result.hpp"

namespace lumbrex::shell {

// Hands an http or https address to the desktop's default handler; anything else is refused.
// done runs once, on the main thread, with the outcome.
void open_url(const std::string& url, std::function<void(Status)> done);

}  // namespace lumbrex::shell
