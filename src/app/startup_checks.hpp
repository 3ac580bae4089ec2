#pragma once
// Conditions at start-up that would otherwise make the run lose data or go silent, each said
// once. The program goes on in every case.
#include <optional>
#include <string>

namespace lumbrex::app {

// Why no file can be kept in the data directory (it is a file, read-only, cannot be created),
// or none. Probes by creating and removing a file there.
std::optional<std::string> data_dir_problem();

// Why registered.json cannot serve as the list (unreadable, not JSON, not a list), or none.
std::optional<std::string> registered_file_problem();

}  // namespace lumbrex::app
