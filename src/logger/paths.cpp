#include "logger/paths.hpp"

#include <cstdlib>
#include <system_error>

#include "util/identity.hpp"

namespace lumbrex::logger {
namespace {
std::filesystem::path ensure(std::filesystem::path dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return dir;
}

std::filesystem::path data_base() {
  // Only an absolute XDG_DATA_HOME counts; a relative one is invalid by the base-dir rules.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return xdg;
  if (const char* home = std::getenv("HOME"); home && home[0])
    return std::filesystem::path(home) / ".local" / "share";
  return ".";
}
}  // namespace

std::filesystem::path data_dir_path() { return data_base() / kIdentifier; }

std::filesystem::path data_dir() { return ensure(data_dir_path()); }

std::filesystem::path log_dir() { return ensure(data_dir() / "logs"); }

}  // namespace lumbrex::logger
