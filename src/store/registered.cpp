#include "store/registered.hpp"

#include <glib.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "logger/paths.hpp"
#include "store/atomic_file.hpp"
#include "store/file_read.hpp"
#include "util/i18n.hpp"
#include "util/json_text.hpp"

namespace lumbrex::store {
namespace {
constexpr const char* kUnreadable = N_("registered.json을 읽을 수 없습니다: %s");
}  // namespace

std::filesystem::path registered_path() { return logger::data_dir() / "registered.json"; }

std::string registered_text(std::string_view file_bytes) {
  if (g_utf8_validate_len(file_bytes.data(), file_bytes.size(), nullptr))
    return std::string(file_bytes);
  char* fixed = g_utf8_make_valid(file_bytes.data(), static_cast<gssize>(file_bytes.size()));
  std::string text(fixed);
  g_free(fixed);
  return text;
}

std::optional<std::string> registered_problem(std::string_view text) {
  if (text.empty()) return std::nullopt;
  auto doc = parse_page_json(text);
  if (doc.is_discarded()) return "not JSON";
  if (!doc.is_array()) return "not a list";
  return std::nullopt;
}

Result<std::string> get_registered() {
  FileRead file = read_all(registered_path());
  // No file, or no data directory for one to be in: nothing exists that a write could lose.
  if (file.error == ENOENT || file.error == ENOTDIR) return std::string();
  if (file.error != 0) return fail(fill(_(kUnreadable), std::strerror(file.error)));
  return registered_text(file.bytes);
}

Status set_registered(std::string_view data) {
  if (data.size() > kMaxRegisteredBytes)
    return fail("registered list too large: " + std::to_string(data.size()) +
                " bytes (the limit is " + std::to_string(kMaxRegisteredBytes) + ")");
  return write_file_atomic(registered_path(), data);
}

}  // namespace lumbrex::store
