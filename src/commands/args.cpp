#include "commands/args.hpp"

namespace lumbrex::commands {

std::string arg_error_text(std::string_view command, std::string_view key,
                           std::string_view description) {
  std::string s = "invalid args `";
  s.append(key).append("` for command `").append(command).append("`: ").append(description);
  return s;
}

std::string describe_mismatch(const nlohmann::json& value, std::string_view expected) {
  std::string what;
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      what = "null";
      break;
    case nlohmann::json::value_t::boolean:
      what = "boolean `" + value.dump() + "`";
      break;
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      what = "integer `" + value.dump() + "`";
      break;
    case nlohmann::json::value_t::number_float:
      what = "floating point `" + value.dump() + "`";
      break;
    case nlohmann::json::value_t::string:
      what = "string " + value.dump();
      break;
    case nlohmann::json::value_t::array:
      what = "sequence";
      break;
    default:
      what = "map";
      break;
  }
  return "invalid type: " + what + ", expected " + std::string(expected);
}

bool to_i64(const nlohmann::json& value, std::int64_t& out, std::string& why) {
  if (value.is_number_integer() && !value.is_number_unsigned()) {
    out = value.get<std::int64_t>();
    return true;
  }
  if (value.is_number_unsigned()) {
    auto u = value.get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(INT64_MAX)) {
      out = static_cast<std::int64_t>(u);
      return true;
    }
    why = "invalid value: integer `" + value.dump() + "`, expected i64";
    return false;
  }
  why = describe_mismatch(value, "i64");
  return false;
}

const nlohmann::json& Args::get(std::string_view key) const {
  if (obj_.is_object()) {
    auto it = obj_.find(key);
    if (it != obj_.end()) return *it;
  }
  reject(key, "command " + std::string(command_) + " missing required key " + std::string(key));
}

void Args::reject(std::string_view key, const std::string& description) const {
  throw ArgError(arg_error_text(command_, key, description));
}

std::int64_t Args::integer(std::string_view key) const {
  std::int64_t out = 0;
  std::string why;
  if (!to_i64(get(key), out, why)) reject(key, why);
  return out;
}

std::string Args::text(std::string_view key) const {
  const auto& v = get(key);
  if (!v.is_string()) reject(key, describe_mismatch(v, "a string"));
  return v.get<std::string>();
}

std::string Args::optional_text(std::string_view key) const {
  if (!obj_.is_object() || !obj_.contains(key)) return "";
  return text(key);
}

bool Args::boolean(std::string_view key) const {
  const auto& v = get(key);
  if (!v.is_boolean()) reject(key, describe_mismatch(v, "a boolean"));
  return v.get<bool>();
}

std::vector<std::int64_t> Args::integers(std::string_view key) const {
  const auto& v = get(key);
  if (!v.is_array()) reject(key, describe_mismatch(v, "a sequence"));
  std::vector<std::int64_t> out;
  out.reserve(v.size());
  for (const auto& item : v) {
    std::int64_t n = 0;
    std::string why;
    if (!to_i64(item, n, why)) reject(key, why);
    out.push_back(n);
  }
  return out;
}

nlohmann::json Args::objects(std::string_view key) const {
  const auto& v = get(key);
  if (!v.is_array()) reject(key, describe_mismatch(v, "a sequence"));
  for (const auto& item : v)
    if (!item.is_object()) reject(key, describe_mismatch(item, "a map"));
  return v;
}

std::optional<std::vector<std::int64_t>> Args::optional_numbers(
    std::string_view key, std::initializer_list<std::string_view> names) const {
  if (!obj_.is_object() || !obj_.contains(key) || obj_.at(std::string(key)).is_null())
    return std::nullopt;
  const auto& v = get(key);
  if (!v.is_object()) reject(key, describe_mismatch(v, "a map"));
  std::vector<std::int64_t> out;
  for (std::string_view name : names) {
    auto it = v.find(name);
    if (it == v.end()) reject(key, "missing field `" + std::string(name) + "`");
    std::int64_t n = 0;
    std::string why;
    if (!to_i64(*it, n, why)) reject(key, "field `" + std::string(name) + "`: " + why);
    out.push_back(n);
  }
  return out;
}

}  // namespace lumbrex::commands
