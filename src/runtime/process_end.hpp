#pragma once
// How the process ends once its work is done.

namespace lumbrex::runtime {

// Ends the process without the destructors of static objects: threads that nobody joins (a
// report held up by a name look-up that never ends, a download, the desktop backends' watchers)
// may still be using them, and nothing waits for them to stop. Output is flushed first, and a
// sanitizer build checks for leaks as it would at a normal exit.
[[noreturn]] void end_process(int status);

}  // namespace lumbrex::runtime
