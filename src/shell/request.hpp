#pragma once
// Reading one bridge request from the page's message text. Pure: no GTK, no WebKit.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace lumbrex::shell {

// A page is untrusted input as far as sizes go: one message must not be able to exhaust the
// stack or the memory of the process that hosts every bar.
constexpr std::size_t kMaxRequestBytes = 1024 * 1024;
constexpr int kMaxRequestDepth = 64;

struct BridgeRequest {
  std::string kind;     // "invoke" or "shell"
  std::string name;     // the command or shell operation
  nlohmann::json args;  // as the page sent it; the command decodes it
};

// Whether no array or object in text is nested deeper than limit, counting brackets outside
// strings. Runs before parsing, so that over-deep input is never turned into a tree.
bool nesting_within(std::string_view text, int limit);

// Size and depth first, then the JSON, then the shape {kind, name, args?}. A missing or null
// args becomes an empty object.
Result<BridgeRequest> parse_bridge_request(std::string_view text);

}  // namespace lumbrex::shell
