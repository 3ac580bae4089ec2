#pragma once
// The crash record: fatal signals and uncaught exceptions write one "PANIC" line straight to the
// day file (not through the queue), then the default action runs. Everything the signal path
// needs is prepared at install time, because a crash may come from inside malloc or with the
// stack used up: the handler itself only reads the clock and calls open, write and close.
namespace lumbrex::logger {

// Installs the handlers and the calling thread's signal stack. Once, before anything else.
void install_panic_hook();

// Gives the calling thread its own signal stack, so that a stack overflow on it still gets its
// line written. Idempotent; the stack goes when the thread ends.
void ensure_signal_stack();

// Libraries loaded later (JavaScriptCore among them) install fatal-signal handlers of their own
// that cannot run on a signal stack. Takes the handlers back; when any had been replaced, logs
// "crash handlers taken back after " + moment.
void reclaim_crash_handlers(const char* moment);

// Writes the "PANIC" line for a failure the program raises itself, synchronously.
void write_panic_line(const char* file, int line, const char* message);

}  // namespace lumbrex::logger
