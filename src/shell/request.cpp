#include "shell/request.hpp"

#include "util/json_text.hpp"

namespace lumbrex::shell {

bool nesting_within(std::string_view text, int limit) {
  int depth = 0;
  bool in_string = false, escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '[':
      case '{':
        if (++depth > limit) return false;
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return true;
}

Result<BridgeRequest> parse_bridge_request(std::string_view text) {
  if (text.size() > kMaxRequestBytes)
    return fail("bridge request too large: " + std::to_string(text.size()) +
                " bytes (the limit is " + std::to_string(kMaxRequestBytes) + ")");
  // The request object itself is one level; its args may use the rest.
  if (!nesting_within(text, kMaxRequestDepth))
    return fail("bridge request nested too deeply (the limit is " +
                std::to_string(kMaxRequestDepth) + " levels)");
  auto doc = parse_page_json(text);
  auto kind = doc.is_object() ? doc.find("kind") : doc.end();
  auto name = doc.is_object() ? doc.find("name") : doc.end();
  if (!doc.is_object() || kind == doc.end() || !kind->is_string() || name == doc.end() ||
      !name->is_string())
    return fail("malformed bridge request");
  BridgeRequest r;
  r.kind = kind->get<std::string>();
  r.name = name->get<std::string>();
  if (auto args = doc.find("args"); args != doc.end() && !args->is_null())
    r.args = std::move(*args);
  else
    r.args = nlohmann::json::object();
  return r;
}

}  // namespace lumbrex::shell
