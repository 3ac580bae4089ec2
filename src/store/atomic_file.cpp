#include "store/atomic_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace lumbrex::store {
namespace {
Error sys_error() { return fail(std::strerror(errno)); }
}  // namespace

Status write_file_atomic(const std::filesystem::path& path, std::string_view content) {
  std::string tmp = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
  int fd = mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return sys_error();
  auto abandon = [&] {
    Error e = sys_error();
    ::close(fd);
    ::unlink(tmp.c_str());
    return e;
  };
  // mkostemp creates 0600; the files are the user's own settings and stay that way.
  const char* p = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return abandon();
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return abandon();
  if (::close(fd) != 0) {
    Error e = sys_error();
    ::unlink(tmp.c_str());
    return e;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    Error e = sys_error();
    ::unlink(tmp.c_str());
    return e;
  }
  return ok();
}

}  // namespace lumbrex::store
