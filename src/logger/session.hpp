#pragma once
// Marking runs in the log and deleting old day files.
namespace lumbrex::logger {

// Deletes day files whose date lies strictly before the local date `days` days ago.
void prune(unsigned days);

// Marks the run as in progress; returns whether the previous run ended cleanly.
bool session_begin();

// Removes the marker; harmless when it is already gone.
void session_clean_exit();

}  // namespace lumbrex::logger
