#include "config/settings.hpp"

#include <glib.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "logger/paths.hpp"
#include "util/i18n.hpp"

namespace lumbrex::config {
namespace {
constexpr std::string_view kDefaultSite = "https://quendorlabs.com";

bool is_loopback(std::string host) {
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  if (host == "localhost" || host == "::1") return true;
  unsigned a, b, c, d;
  char tail;
  return std::sscanf(host.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) == 4 && a == 127 &&
         b < 256 && c < 256 && d < 256;
}

struct Loaded {
  nlohmann::json file = nlohmann::json::object();
  std::optional<std::string> problem;
};

Loaded read_file() {
  Loaded out;
  auto path = logger::data_dir() / std::string(kFileName);
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return out;
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (!in) {
    out.problem = std::string(kFileName) + "을 읽을 수 없습니다: " + path.string();
    return out;
  }
  auto parsed = nlohmann::json::parse(text.str(), nullptr, false);
  if (!parsed.is_object()) {
    out.problem = std::string(kFileName) + "이 JSON 객체가 아니어서 무시합니다: " + path.string();
    return out;
  }
  out.file = std::move(parsed);
  return out;
}

const Loaded& loaded() {
  static std::once_flag once;
  static Loaded value;
  std::call_once(once, [] { value = read_file(); });
  return value;
}

std::optional<std::string> process_env(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}
}  // namespace

std::string resolve(std::string_view name, const nlohmann::json& file, const EnvLookup& env) {
  if (auto v = env(std::string(kEnvPrefix) + std::string(name))) return *v;
  if (file.is_object()) {
    auto it = file.find(std::string(name));
    if (it != file.end() && it->is_string()) return it->get<std::string>();
  }
  return name == kSiteUrl ? std::string(kDefaultSite) : std::string();
}

AddressVerdict judge_service_address(std::string_view url) {
  GUri* uri = g_uri_parse(std::string(url).c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri) return AddressVerdict::malformed;
  std::string scheme = g_uri_get_scheme(uri) ? g_uri_get_scheme(uri) : "";
  std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
  g_uri_unref(uri);
  for (auto& ch : scheme) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (host.empty()) return AddressVerdict::no_host;
  if (scheme == "https") return AddressVerdict::usable;
  if (scheme == "http" && is_loopback(host)) return AddressVerdict::usable;
  return AddressVerdict::not_https;
}

Result<std::string> checked_service_url(std::string_view name, const std::string& value) {
  std::string n(name);
  if (value.empty()) return fail(fill(_("%s 설정이 비어 있어 이 기능은 꺼져 있습니다"), n));
  switch (judge_service_address(value)) {
    case AddressVerdict::usable:
      return value;
    case AddressVerdict::malformed:
      return fail(fill(_("%1$s 설정이 올바른 주소가 아닙니다: %2$s"), n, value));
    case AddressVerdict::no_host:
      return fail(fill(_("%1$s 설정에 호스트가 없습니다: %2$s"), n, value));
    case AddressVerdict::not_https:
      break;
  }
  return fail(
      fill(_("%1$s 설정은 https 주소여야 합니다 (http는 이 컴퓨터 안의 주소만): %2$s"), n, value));
}

std::string setting(std::string_view name) { return resolve(name, loaded().file, process_env); }

Result<std::string> service_url(std::string_view name) {
  return checked_service_url(name, setting(name));
}

std::optional<std::string> config_problem() { return loaded().problem; }

}  // namespace lumbrex::config
