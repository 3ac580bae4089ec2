#pragma once
// Marking runs in the log, recording crashes, and deleting old day files.
namespace lumbrex::logger {

// Fatal signals and uncaught exceptions write a "PANIC" line straight to the day file (not
// through the queue), then the default action runs. Installed once, before anything else.
void install_panic_hook();

// Writes the "PANIC" line for a failure the program raises itself, synchronously.
void write_panic_line(const char* file, int line, const char* message);

// Deletes day files whose date lies strictly before the local date `days` days ago.
void prune(unsigned days);

// Marks the run as in progress; returns whether the previous run ended cleanly.
bool session_begin();

// Removes the marker; harmless when it is already gone.
void session_clean_exit();

}  // namespace lumbrex::logger
