#include "platform/i3ipc/fields.hpp"

namespace lumbrex::platform::i3ipc {
namespace {

using Json = nlohmann::json;

const Json* field(const Json& j, const char* key) {
  if (!j.is_object()) return nullptr;
  auto it = j.find(key);
  return it == j.end() ? nullptr : &*it;
}

}  // namespace

std::string text(const Json& j, const char* key) {
  const Json* f = field(j, key);
  return f && f->is_string() ? f->get<std::string>() : std::string();
}

std::optional<std::int64_t> integer(const Json& j, const char* key) {
  const Json* f = field(j, key);
  if (!f || !f->is_number_integer()) return std::nullopt;
  // An unsigned number past int64 is no id of i3's.
  if (f->is_number_unsigned() && f->get<std::uint64_t>() > INT64_MAX) return std::nullopt;
  return f->get<std::int64_t>();
}

bool flag(const Json& j, const char* key) {
  const Json* f = field(j, key);
  return f && f->is_boolean() && f->get<bool>();
}

Rect rect_of(const Json& j, const char* key) {
  const Json* r = field(j, key);
  if (!r || !r->is_object()) return {};
  auto num = [&](const char* k) { return static_cast<std::int32_t>(integer(*r, k).value_or(0)); };
  return {num("x"), num("y"), num("width"), num("height")};
}

const Json& list(const Json& j, const char* key) {
  static const Json none = Json::array();
  const Json* f = field(j, key);
  return f && f->is_array() ? *f : none;
}

}  // namespace lumbrex::platform::i3ipc
