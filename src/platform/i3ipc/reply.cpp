#include "platform/i3ipc/reply.hpp"

#include "platform/text.hpp"

namespace lumbrex::platform::i3ipc {

Result<nlohmann::json> parse_reply(std::string_view payload) {
  const std::string text = valid_utf8(payload);
  bool too_deep = false;
  // The parser itself keeps its own stack; what is kept from below the cap is nothing.
  auto json = nlohmann::json::parse(
      text,
      [&](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
        if (depth > kMaxDepth) too_deep = true;
        return !too_deep;
      },
      false);
  if (too_deep) return fail("i3 IPC reply nested deeper than " + std::to_string(kMaxDepth));
  if (json.is_discarded()) return fail("i3 IPC reply is not JSON");
  return json;
}

}  // namespace lumbrex::platform::i3ipc
