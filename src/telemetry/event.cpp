#include "telemetry/event.hpp"

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "util/identity.hpp"

namespace lumbrex::telemetry {
namespace {
// nlohmann::json keeps object keys in a sorted map: dump() writes them in alphabetical order.
std::string envelope(const std::string& client_id, nlohmann::json event) {
  nlohmann::json body = {{"client_id", client_id},
                         {"events", nlohmann::json::array({std::move(event)})}};
  return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
}  // namespace

std::string event_body(const std::string& client_id, std::string_view type,
                       const std::string& locale) {
  return envelope(client_id, {{"app_version", kVersion},
                              {"arch", std::string(kArch)},
                              {"locale", locale},
                              {"os", std::string(kOs)},
                              {"type", std::string(type)}});
}

std::string exit_body(const std::string& client_id, std::uint64_t session_seconds) {
  return envelope(client_id, {{"app_version", kVersion},
                              {"meta", {{"session_seconds", session_seconds}}},
                              {"os", std::string(kOs)},
                              {"type", "exit"}});
}

std::string locale_tag(const EnvLookup& env) {
  std::string value;
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    auto v = env(name);
    if (!v || v->empty()) continue;
    value = *v;
    if (std::string_view(name) == "LANGUAGE") value = value.substr(0, value.find(':'));
    if (!value.empty()) break;
  }
  value = value.substr(0, value.find_first_of(".@"));
  if (value == "C" || value == "POSIX") return "";
  for (auto& ch : value)
    if (ch == '_') ch = '-';
  return value;
}

std::string preferred_locale() {
  return locale_tag([](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
  });
}

}  // namespace lumbrex::telemetry
