#include "platform/gnome/ticket.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace lumbrex::platform::gnome {
namespace {

namespace fs = std::filesystem;

// A directory of ours that nobody else may write into: the extension refuses a ticket below any
// other, so one that is not is an error here too.
Status own_directory(const fs::path& dir) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    return fail("cannot create " + dir.string() + ": " + std::strerror(errno));
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0)
    return fail("cannot read " + dir.string() + ": " + std::strerror(errno));
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 022) != 0)
    return fail(dir.string() + " is not a directory of this user's alone");
  return ok();
}

}  // namespace

fs::path ticket_path(const std::string& unique_name) {
  return fs::path(g_get_user_runtime_dir()) / "lumbrex" / "gnome-shell" / unique_name;
}

Result<fs::path> leave_ticket(const std::string& unique_name) {
  if (unique_name.empty() || unique_name.front() != ':' ||
      unique_name.find('/') != std::string::npos)
    return fail("'" + unique_name + "' is no unique bus name");
  const fs::path path = ticket_path(unique_name);
  for (const fs::path& dir : {path.parent_path().parent_path(), path.parent_path()})
    if (Status s = own_directory(dir); !s) return fail(s.error());
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return fail("cannot write " + path.string() + ": " + std::strerror(errno));
  // An older file of the same name (a crashed run on an earlier bus) keeps its mode: set it.
  const bool owned = ::fchmod(fd, 0600) == 0;
  ::close(fd);
  if (!owned) return fail("cannot make " + path.string() + " private");
  return path;
}

void take_ticket(const fs::path& ticket) {
  std::error_code ec;
  fs::remove(ticket, ec);
}

}  // namespace lumbrex::platform::gnome
