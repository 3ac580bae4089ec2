#pragma once
// Monitors that come and go: the bars on a monitor that is gone move onto one that remains.
// Main thread only.

namespace lumbrex::shell {

// Remembers the monitors as they are now and follows their changes for as long as the program
// runs. Once; later calls do nothing.
void watch_screens();

}  // namespace lumbrex::shell
