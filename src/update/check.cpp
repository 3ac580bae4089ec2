#include "update/check.hpp"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>

#include "config/settings.hpp"
#include "logger/format.hpp"
#include "logger/log.hpp"
#include "net/http.hpp"
#include "util/i18n.hpp"
#include "util/identity.hpp"
#include "util/json_text.hpp"

namespace lumbrex::update {
namespace {
constexpr std::chrono::milliseconds kCheckLimit{8000};

// The answer's fields that the update window and the other pages read.
constexpr std::string_view kPageFields[] = {"update_available", "version",      "notes",
                                            "mandatory",        "download_url", "sha256"};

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
    if (v != answer.end() && v->is_string()) version = logger::outside_field(v->get<std::string>());
  }
  return std::string("update check: available=") + (available ? "true" : "false") +
         " version=" + version;
}

Result<Json> parse_check_answer(std::string_view body) {
  if (auto within = within_outside_limits(body, "update check answer"); !within)
    return Error{within.error()};
  try {
    return Json::parse(body);
  } catch (const Json::exception& e) {
    return fail(e.what());
  }
}

Json kept_part(const Json& answer) {
  if (answer.is_array()) return Json::array();
  if (!answer.is_object()) return answer;
  Json kept = Json::object();
  for (const auto& [key, value] : answer.items())
    if (!value.is_structured() &&
        std::find(std::begin(kPageFields), std::end(kPageFields), key) != std::end(kPageFields))
      kept[key] = value;
  return kept;
}

Result<Json> check_update() {
  auto endpoint = config::service_url(config::kUpdateCheckUrl);
  if (!endpoint) return Error{endpoint.error()};
  std::string app_id = config::setting(config::kUpdateAppId);
  if (!plain_token(app_id))
    return fail(fill(_("%s 설정이 비어 있거나 영문자, 숫자, '-', '_', '.' 밖의 문자를 담고 "
                       "있습니다"),
                     std::string(config::kUpdateAppId)));

  auto response = net::perform({.url = check_address(*endpoint, app_id, kVersion),
                                .timeout = kCheckLimit,
                                .max_body = kMaxOutsideJsonBytes,
                                .fail_when_cut = true,
                                .fail_on_http_error = true});
  if (!response) return Error{response.error()};
  auto answer = parse_check_answer(response->body);
  if (!answer) return answer;
  Json kept = kept_part(*answer);
  {
    std::lock_guard lock(g_last_mutex);
    g_last = std::move(kept);
  }
  logger::log_line("INFO", check_log_text(*answer));
  return answer;
}

Json pending_update() {
  std::lock_guard lock(g_last_mutex);
  return g_last ? *g_last : Json(nullptr);
}

}  // namespace lumbrex::update
