#pragma once
// How this process proves to our GNOME Shell extension that it is Lumbrex: a file named after
// its connection's unique name in a directory of the user's runtime directory that only the user
// can write into. The bus names a caller but cannot say who it is; the extension serves a unique
// name only when its ticket is there (see core.js).
#include <filesystem>
#include <string>

#include "util/result.hpp"

namespace lumbrex::platform::gnome {

// Where the ticket of unique_name goes: <runtime dir>/lumbrex/gnome-shell/<unique_name>.
std::filesystem::path ticket_path(const std::string& unique_name);

// Leaves the ticket (0600, its directories 0700); fails with what stood in the way.
Result<std::filesystem::path> leave_ticket(const std::string& unique_name);

// Takes it back; nothing when it is gone already.
void take_ticket(const std::filesystem::path& ticket);

}  // namespace lumbrex::platform::gnome
