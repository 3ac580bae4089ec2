#pragma once
// The worker pool for the commands that may block (placement, network transfers).
#include <functional>

namespace lumbrex::runtime {

// Runs work on a pool thread. Never runs it inline.
void run_task(std::function<void()> work);

}  // namespace lumbrex::runtime
