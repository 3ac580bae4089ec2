#pragma once
// Replacing a small file so that readers see the old content or the new, never half of either.
#include <filesystem>
#include <string_view>

#include "util/result.hpp"

namespace lumbrex::store {

// Writes a temporary file beside path, flushes it to disk, renames it over path and syncs the
// directory. The file keeps its mode (0644 when new); a symbolic link keeps pointing at the
// file it names, which is the one replaced.
// The error text is the system's description of what failed.
Status write_file_atomic(const std::filesystem::path& path, std::string_view content);

}  // namespace lumbrex::store
