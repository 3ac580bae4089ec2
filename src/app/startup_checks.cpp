#include "app/startup_checks.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "logger/paths.hpp"
#include "store/registered.hpp"

namespace lumbrex::app {

std::optional<std::string> data_dir_problem() {
  const auto dir = logger::data_dir();
  const auto probe = dir / (".write-test-" + std::to_string(::getpid()));
  int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    return "the data directory " + dir.string() + " cannot hold files (" + std::strerror(errno) +
           "): nothing is saved, no log is written and crash detection is off";
  }
  ::close(fd);
  ::unlink(probe.c_str());
  return std::nullopt;
}

std::optional<std::string> registered_file_problem() {
  auto text = store::get_registered();
  if (!text) return text.error();
  if (auto problem = store::registered_problem(*text))
    return "registered.json is not a list of programs (" + *problem +
           "); the bars run on their own copy and the file is kept as it is";
  return std::nullopt;
}

}  // namespace lumbrex::app
