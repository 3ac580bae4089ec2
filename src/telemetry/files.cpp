#include "telemetry/files.hpp"

#include <glib.h>

#include <fstream>
#include <sstream>

#include "logger/paths.hpp"
#include "store/atomic_file.hpp"

namespace lumbrex::telemetry {
namespace {
std::string trim(std::string s) {
  const char* space = " \t\n\r\f\v";
  auto first = s.find_first_not_of(space);
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(space) - first + 1);
}
}  // namespace

std::optional<std::string> read_trimmed(std::string_view name) {
  std::ifstream in(logger::data_dir() / std::string(name), std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return trim(text.str());
}

void write_quietly(std::string_view name, std::string_view content) {
  (void)store::write_file_atomic(logger::data_dir() / std::string(name), content);
}

bool exists(std::string_view name) {
  std::error_code ec;
  return std::filesystem::exists(logger::data_dir() / std::string(name), ec);
}

std::string consent_status() {
  auto stored = read_trimmed(kConsentFile);
  if (stored && (*stored == "granted" || *stored == "denied")) return *stored;
  return "undecided";
}

void set_consent(bool granted) { write_quietly(kConsentFile, granted ? "granted" : "denied"); }

bool denied() { return consent_status() == "denied"; }

std::string client_id() {
  auto stored = read_trimmed(kClientIdFile);
  if (stored && !stored->empty()) return *stored;
  gchar* made = g_uuid_string_random();
  std::string id = made;
  g_free(made);
  write_quietly(kClientIdFile, id);
  return id;
}

}  // namespace lumbrex::telemetry
