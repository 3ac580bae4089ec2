#include "store/page_state.hpp"

#include <cerrno>
#include <cstring>
#include <string>

#include "logger/paths.hpp"
#include "store/atomic_file.hpp"
#include "store/file_read.hpp"
#include "util/json_text.hpp"

namespace lumbrex::store {
namespace {
// Keys and values are a page's own few words and short lists; anything larger is a fault.
constexpr std::size_t kMaxKeyBytes = 64;
constexpr std::size_t kMaxValueBytes = 64 * 1024;

bool texts_only(const nlohmann::json& doc) {
  if (!doc.is_object()) return false;
  for (const auto& [key, value] : doc.items())
    if (!value.is_string()) return false;
  return true;
}

// What the file holds now: an object of texts, null when it holds none.
Result<nlohmann::json> read_state() {
  FileRead file = read_all(page_state_path());
  if (file.error == ENOENT || file.error == ENOTDIR) return nlohmann::json();
  if (file.error != 0)
    return fail("page-state.json cannot be read: " + std::string(std::strerror(file.error)));
  auto doc = parse_page_json(file.bytes);
  if (!texts_only(doc)) return nlohmann::json();
  return doc;
}
}  // namespace

std::filesystem::path page_state_path() { return logger::data_dir() / "page-state.json"; }

Result<nlohmann::json> get_page_state() { return read_state(); }

Status set_page_value(std::string_view key, std::string_view value) {
  if (key.size() <= 3 || key.size() > kMaxKeyBytes || key.substr(0, 3) != "tc.")
    return fail("not a page-storage key: " + std::string(key.substr(0, kMaxKeyBytes)));
  if (value.size() > kMaxValueBytes)
    return fail("page-storage value too large: " + std::to_string(value.size()) + " bytes");
  auto state = read_state();
  if (!state) return fail(state.error());
  nlohmann::json doc = state->is_object() ? *state : nlohmann::json::object();
  doc[std::string(key)] = std::string(value);
  return write_file_atomic(page_state_path(),
                           doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace lumbrex::store
