#pragma once
// Replacing a small file so that readers see the old content or the new, never half of either.
#include <filesystem>
#include <string_view>

#include "util/result.hpp"

namespace lumbrex::store {

// Writes a temporary file beside path, flushes it to disk and renames it over path.
// The error text is the system's description of what failed.
Status write_file_atomic(const std::filesystem::path& path, std::string_view content);

}  // namespace lumbrex::store
