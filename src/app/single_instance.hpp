#pragma once
// One Lumbrex per user session: the first start owns the bus name com.quendorlabs.lumbrex on the
// session bus; a later start asks that owner to show its bars and ends. Only an owner that runs
// this very executable is asked: when another program holds the name, the start runs unguarded
// (and waits in the bus's queue for the name). Two processes on one data
// directory would overwrite each other's registered.json, and the first to exit would remove the
// session marker of the one still running. The bus drops the name of a process that dies, so a
// crashed first start never blocks the next.
#include <functional>
#include <string>

namespace lumbrex::app::single_instance {

enum class Outcome {
  first,        // this process owns the name and runs
  handed_over,  // another process runs and was asked to show its bars; this one should end
  unguarded,    // no session bus, or the name is not a Lumbrex's: this process runs unguarded
  no_answer,    // another process owns the name but does not answer; this one should end
};

struct Claim {
  Outcome outcome;
  std::string detail;  // why, for unguarded and no_answer
};

// Called on the main thread of the first process for each later start, with the launcher's
// startup-notification id ("" when it gave none).
using OnActivate = std::function<void(const std::string& startup_id)>;

// Synchronous; needs no display. on_activate runs from the default main context.
Claim claim(OnActivate on_activate);

// Called first thing on the way out: from then on a later start is told that this process is
// exiting, and waits until the name is free instead of being shown bars that are about to go.
// Any thread.
void stop_answering();

// Gives the name up once this process has finished with the data directory, so that a start
// during the rest of the way out runs instead of asking a process that is leaving. Main thread.
void release();

}  // namespace lumbrex::app::single_instance
