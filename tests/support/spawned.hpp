#pragma once
// A program a test starts (a terminal, an editor), in a process group of its own with its
// chatter on standard output and error silenced; the group is killed with the object.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lumbrex::testing {

class Spawned {
 public:
  // With env, the program gets that environment alone ("NAME=value" each); else the test's own.
  explicit Spawned(std::vector<std::string> argv,
                   std::optional<std::vector<std::string>> env = std::nullopt);
  ~Spawned();
  Spawned(const Spawned&) = delete;
  Spawned& operator=(const Spawned&) = delete;
  bool ok() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// The environment of a desktop program started as a user would, with a home of its own and its
// settings in memory (no session services on a test display): the display, the path, the bus
// and the runtime directory are the test's.
std::vector<std::string> desktop_program_env(const std::filesystem::path& home);

}  // namespace lumbrex::testing
