#pragma once
// Where the program keeps its files. Both directories are created on every call; a failure to
// create is ignored and the path is returned anyway.
#include <filesystem>

namespace lumbrex::logger {

// $XDG_DATA_HOME (or ~/.local/share) joined with "com.quendorlabs.lumbrex"; "." stands in for
// the base when neither can be found.
std::filesystem::path data_dir();

// The same path, without creating anything.
std::filesystem::path data_dir_path();

// data_dir() joined with "logs".
std::filesystem::path log_dir();

}  // namespace lumbrex::logger
