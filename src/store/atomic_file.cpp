#include "store/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace lumbrex::store {
namespace {
Error sys_error() { return fail(std::strerror(errno)); }

// A user who keeps the file elsewhere and links it here (dotfiles) keeps the link: the file it
// points to is what gets replaced. Bounded like the kernel's own resolution.
std::filesystem::path final_target(std::filesystem::path path) {
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) return path;
    auto next = std::filesystem::read_symlink(path, ec);
    if (ec) return path;
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return path;
}

// The rename is only durable once the directory entry is; a file system that cannot sync a
// directory (some refuse with EINVAL) has nothing more to give, so that is not a failure.
void sync_directory(const std::filesystem::path& dir) {
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool write_all(int fd, std::string_view content) {
  const char* p = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}
}  // namespace

Status write_file_atomic(const std::filesystem::path& path, std::string_view content) {
  const std::filesystem::path target = final_target(path);
  const std::filesystem::path dir = target.parent_path();
  std::string tmp = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
  int fd = mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return sys_error();
  auto abandon = [&] {
    Error e = sys_error();
    ::close(fd);
    ::unlink(tmp.c_str());
    return e;
  };
  // mkostemp creates 0600; the replacement keeps the mode the file had, and a new file gets the
  // usual 0644.
  struct stat st {};
  mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  if (::fchmod(fd, mode) != 0) return abandon();
  if (!write_all(fd, content)) return abandon();
  if (::fsync(fd) != 0) return abandon();
  if (::close(fd) != 0) {
    Error e = sys_error();
    ::unlink(tmp.c_str());
    return e;
  }
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    Error e = sys_error();
    ::unlink(tmp.c_str());
    return e;
  }
  sync_directory(dir);
  return ok();
}

}  // namespace lumbrex::store
