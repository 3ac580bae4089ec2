#pragma once
// The script files KWin loads by name, in a directory of each run's own under the user's
// runtime directory ("lumbrex-kwin-<pid>", 0700). A run's directory stays while its watching
// script is loaded: one whose process has ended names a script left behind, to be unloaded.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "util/result.hpp"

namespace lumbrex::platform::kwin {

struct ScriptFiles {
  std::string dir, watch;
};

// Writes the watching script, calling back service, for this process.
Result<ScriptFiles> write_script_files(const std::string& service);

// Writes the script of one operation (its token is in it) into the run's directory; the file
// can go once KWin ran it (KWin reads it before it answers the run).
Result<std::string> write_act_file(const ScriptFiles& files, const std::string& service,
                                   std::uint64_t token);
void remove_act_file(const std::string& path);

// The processes whose directories are there though they have ended.
std::vector<pid_t> ended_runs();

// Removes a run's directory (an ended one's, or ours at the end).
void remove_run_dir(pid_t pid);

// The watching script's plugin name for a run.
std::string watch_plugin(pid_t pid);

}  // namespace lumbrex::platform::kwin
