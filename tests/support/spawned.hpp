#pragma once
// A program a test starts (a terminal, an editor), in a process group of its own with its
// chatter on standard error silenced; the group is killed with the object.
#include <sys/types.h>

#include <string>
#include <vector>

namespace lumbrex::testing {

class Spawned {
 public:
  explicit Spawned(std::vector<std::string> argv);
  ~Spawned();
  Spawned(const Spawned&) = delete;
  Spawned& operator=(const Spawned&) = delete;
  bool ok() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

}  // namespace lumbrex::testing
