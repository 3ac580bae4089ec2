#pragma once
// The diagnostics log: one file per local day, appended by one writer thread.
#include <chrono>
#include <functional>
#include <string>

namespace lumbrex::logger {

// Never blocks on disk and never fails; the line is dated by the moment of this call.
void log_line(const std::string& level, const std::string& text);

// Waits until every line queued so far is written, at most `limit`; false when time ran out.
// Only the exit path uses it, so that the last lines of a clean exit reach the disk.
bool flush_for(std::chrono::milliseconds limit);

// Runs work where an escaping exception would end the process (a pool thread, a main-loop
// callback); one that escapes becomes the ERROR line "<what> failed: <reason>".
void run_logging_exceptions(const char* what, const std::function<void()>& work);

}  // namespace lumbrex::logger
