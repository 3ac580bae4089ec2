#pragma once
// What a reply's payload reads as. i3 and sway pass a window's class, app_id and title through as
// the program set them, bytes that need not be UTF-8, and the JSON reader refuses a whole reply for
// one bad byte: invalid sequences become U+FFFD first, so one window cannot empty the list. A reply
// nested deeper than any tree of i3's is refused before it is built. Pure.
#include <nlohmann/json.hpp>
#include <string_view>

#include "util/result.hpp"

namespace lumbrex::platform::i3ipc {

// Far deeper than i3 nests (a container is two levels: its object and its "nodes"); a tree that
// goes past it is no reply of i3's.
inline constexpr int kMaxDepth = 512;

Result<nlohmann::json> parse_reply(std::string_view payload);

}  // namespace lumbrex::platform::i3ipc
