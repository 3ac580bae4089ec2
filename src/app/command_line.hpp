#pragma once
// What the command line asks for, and the texts it answers with. Pure: no display, no files, so
// --help and --version work anywhere (a terminal over ssh, a package check in a bare root).
#include <string>
#include <string_view>
#include <vector>

namespace lumbrex::app {

enum class CommandAction { run, help, version, error };

struct Command {
  CommandAction action = CommandAction::run;
  std::string error;  // one line, for CommandAction::error
};

// Exit status of a command line that could not be understood (the usual one for usage errors).
inline constexpr int kUsageStatus = 2;

// args excludes the program name. Without arguments the program runs. Any argument that is not
// an option we know is an error, so a typo never starts a bar by surprise.
Command parse_command_line(const std::vector<std::string_view>& args);

// "Lumbrex 0.1.80"
std::string version_text();

// The usage line and the options.
std::string usage_text();

// usage_text, then where the program keeps its files and the variables that override settings.
std::string help_text(const std::string& data_dir, const std::string& config_file);

}  // namespace lumbrex::app
