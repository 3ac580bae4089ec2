#pragma once
// The registered-program list, kept as opaque text in "registered.json".
#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace lumbrex::store {

std::filesystem::path registered_path();

// The whole file, or "" when it cannot be read or is not UTF-8.
std::string get_registered();

// Replaces the file with data, byte for byte, atomically; the system's error text on failure.
Status set_registered(std::string_view data);

}  // namespace lumbrex::store
