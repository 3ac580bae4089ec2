#pragma once
// The registered-program list, kept as opaque text in "registered.json".
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace lumbrex::store {

// A larger list is not something a person typed; refusing it keeps every page's parse cheap.
constexpr std::size_t kMaxRegisteredBytes = 1024 * 1024;

std::filesystem::path registered_path();

// The file's bytes as text for the pages: invalid UTF-8 sequences become U+FFFD, so that one
// stray byte never makes an existing list look absent.
std::string registered_text(std::string_view file_bytes);

// Why text cannot serve as the list (not JSON, not a list), or none when it can or is empty.
std::optional<std::string> registered_problem(std::string_view text);

// The whole file as text; "" when there is no file (or it is empty). An existing file that
// cannot be read is an error, never "": the pages would take "" as leave to write a new list.
Result<std::string> get_registered();

// Replaces the file with data, byte for byte, atomically; the system's error text on failure.
Status set_registered(std::string_view data);

}  // namespace lumbrex::store
