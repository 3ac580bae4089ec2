#pragma once
// The page-storage values that must outlive a restart (the open bars, the theme, the detection
// mode...), kept in "page-state.json" as an object of texts by page-storage key. Page storage
// stays their cache: WebKit writes it to disk on its own schedule, a while after a change, so a
// change made just before the program is killed would be lost there; this file is written at
// once.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string_view>

#include "util/result.hpp"

namespace lumbrex::store {

std::filesystem::path page_state_path();

// The stored values, an object of texts; null when there is no file yet, or the file holds
// something else (the pages then store what they have). An existing file that cannot be read
// is an error.
Result<nlohmann::json> get_page_state();

// Stores value under key ("tc." and a name) and replaces the file atomically.
Status set_page_value(std::string_view key, std::string_view value);

}  // namespace lumbrex::store
