#include "update/check.hpp"

#include <chrono>
#include <mutex>
#include <optional>

#include "config/settings.hpp"
#include "logger/log.hpp"
#include "net/http.hpp"
#include "util/identity.hpp"

namespace lumbrex::update {
namespace {
constexpr std::chrono::milliseconds kCheckLimit{8000};

// LAST_CHECK: held only for a copy in or out.
std::mutex g_last_mutex;
std::optional<Json> g_last;

// The identifier goes into the query unescaped, so anything beyond the characters the service
// hands out could change what is asked.
bool plain_token(std::string_view s) {
  if (s.empty()) return false;
  for (unsigned char c : s)
    if (!std::isalnum(c) && c != '-' && c != '_' && c != '.') return false;
  return true;
}
}  // namespace

std::string check_address(std::string_view endpoint, std::string_view app_id,
                          std::string_view version) {
  std::string out(endpoint);
  out += "?app=";
  out += app_id;
  out += "&platform=";
  out += kPlatform;
  out += "&current=";
  out += version;
  out += "&channel=";
  out += kChannel;
  return out;
}

std::string check_log_text(const Json& answer) {
  bool available = false;
  std::string version = "-";
  if (answer.is_object()) {
    auto a = answer.find("update_available");
    available = a != answer.end() && a->is_boolean() && a->get<bool>();
    auto v = answer.find("version");
    if (v != answer.end() && v->is_string()) version = v->get<std::string>();
  }
  return std::string("update check: available=") + (available ? "true" : "false") +
         " version=" + version;
}

Result<Json> check_update() {
  auto endpoint = config::service_url(config::kUpdateCheckUrl);
  if (!endpoint) return Error{endpoint.error()};
  std::string app_id = config::setting(config::kUpdateAppId);
  if (!plain_token(app_id))
    return fail(std::string(config::kUpdateAppId) +
                " 설정이 비어 있거나 영문자, 숫자, '-', '_', '.' 밖의 문자를 담고 있습니다");

  auto response = net::perform({.url = check_address(*endpoint, app_id, kVersion),
                                .timeout = kCheckLimit,
                                .fail_on_http_error = true});
  if (!response) return Error{response.error()};
  Json answer;
  try {
    answer = Json::parse(response->body);
  } catch (const Json::exception& e) {
    return fail(e.what());
  }
  {
    std::lock_guard lock(g_last_mutex);
    g_last = answer;
  }
  logger::log_line("INFO", check_log_text(answer));
  return answer;
}

Json pending_update() {
  std::lock_guard lock(g_last_mutex);
  return g_last ? *g_last : Json(nullptr);
}

}  // namespace lumbrex::update
