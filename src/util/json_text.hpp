#pragma once
// JSON text as page script writes it. JSON.stringify escapes an unpaired UTF-16 surrogate
// ("\ud83d" from half an emoji) instead of failing, and JSON.parse reads it back; a strict
// parser refuses the whole text. Pure.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace lumbrex {

// The text with every escaped unpaired surrogate inside a string turned into "\ufffd", or none
// when it has none (the common case, which then costs no copy).
std::optional<std::string> without_lone_surrogates(std::string_view json_text);

// JSON text read as page script reads it (unpaired surrogates become U+FFFD); a discarded value
// when it is not JSON. Never throws.
nlohmann::json parse_page_json(std::string_view json_text);

}  // namespace lumbrex
