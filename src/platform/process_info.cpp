#include "platform/process_info.hpp"

#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include "platform/text.hpp"

namespace lumbrex::platform {
namespace {

// The kernel marks an executable replaced on disk (an upgrade) with this suffix; the program
// is still the one at that path.
constexpr std::string_view kDeleted = " (deleted)";

std::string strip_deleted(std::string s) {
  if (s.size() > kDeleted.size() && s.ends_with(kDeleted)) s.resize(s.size() - kDeleted.size());
  return s;
}

}  // namespace

ProcessInfo process_info(std::uint32_t pid) {
  ProcessInfo info;
  if (pid == 0) return info;
  const std::filesystem::path dir = "/proc/" + std::to_string(pid);
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink(dir / "exe", ec);
  if (!ec && exe.is_absolute()) {
    std::string path = strip_deleted(exe.string());
    info.path = valid_utf8(path);
    std::string base = std::filesystem::path(path).filename().string();
    if (!base.empty()) info.name = valid_utf8(base);
  }
  if (!info.name) {
    std::ifstream comm(dir / "comm");
    std::string line;
    if (comm && std::getline(comm, line) && !line.empty()) info.name = valid_utf8(line);
  }
  return info;
}

}  // namespace lumbrex::platform
