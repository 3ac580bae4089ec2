#pragma once
// Answers --help, --version and a command line that cannot be understood, before anything else
// of the program starts.
#include <optional>

namespace lumbrex::app {

// The exit status when the command line was answered here (help, version, error); nothing when
// the program should run.
std::optional<int> answer_command_line(int argc, char** argv);

}  // namespace lumbrex::app
