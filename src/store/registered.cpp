#include "store/registered.hpp"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "logger/paths.hpp"
#include "store/atomic_file.hpp"
#include "util/json_text.hpp"

namespace lumbrex::store {
namespace {
constexpr const char* kUnreadable = "registered.json을 읽을 수 없습니다: ";

struct FileRead {
  std::string bytes;
  int error = 0;  // errno of what stopped the read; ENOENT means there is no file
};

FileRead read_all(const std::filesystem::path& path) {
  FileRead r;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {{}, errno};
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      r.error = errno;
      break;
    }
    r.bytes.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return r;
}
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
  if (file.error != 0) return fail(std::string(kUnreadable) + std::strerror(file.error));
  return registered_text(file.bytes);
}

Status set_registered(std::string_view data) {
  if (data.size() > kMaxRegisteredBytes)
    return fail("registered list too large: " + std::to_string(data.size()) +
                " bytes (the limit is " + std::to_string(kMaxRegisteredBytes) + ")");
  return write_file_atomic(registered_path(), data);
}

}  // namespace lumbrex::store
