#pragma once
// Asking the update service whether a newer release exists. The answer goes back to the page
// as it came and is kept for the update window; the pages take every decision.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace lumbrex::update {

using Json = nlohmann::ordered_json;

// What this build calls itself at the service.
#if defined(__aarch64__)
inline constexpr std::string_view kPlatform = "linux-arm64";
#else
inline constexpr std::string_view kPlatform = "linux-x64";
#endif
inline constexpr std::string_view kChannel = "stable";

// Pure. The check endpoint followed by its query, keys in the service's order.
std::string check_address(std::string_view endpoint, std::string_view app_id,
                          std::string_view version);

// Pure. "update check: available=A version=V" for an answer, whatever JSON it is.
std::string check_log_text(const Json& answer);

// Blocking: one GET with an 8-second limit for the whole exchange. On success the answer is
// kept (see pending_update) and logged; a failure keeps the previous answer and logs nothing.
Result<Json> check_update();

// The answer of the latest successful check, or null.
Json pending_update();

}  // namespace lumbrex::update
