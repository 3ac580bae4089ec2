#include "spawned.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace lumbrex::testing {

Spawned::Spawned(std::vector<std::string> argv, std::optional<std::vector<std::string>> env) {
  std::vector<char*> args, envp;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  if (env) {
    for (auto& e : *env) envp.push_back(e.data());
    envp.push_back(nullptr);
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  // Their chatter about missing desktop services is no part of the test's output.
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  if (posix_spawnp(&pid_, args[0], &quiet, &attr, args.data(), env ? envp.data() : environ) != 0)
    pid_ = -1;
  posix_spawn_file_actions_destroy(&quiet);
  posix_spawnattr_destroy(&attr);
}

Spawned::~Spawned() {
  if (pid_ <= 0) return;
  kill(-pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

std::vector<std::string> desktop_program_env(const std::filesystem::path& home) {
  std::vector<std::string> env = {"HOME=" + home.string(), "GSETTINGS_BACKEND=memory",
                                  "NO_AT_BRIDGE=1", "GTK_A11Y=none", "LANG=C.UTF-8"};
  for (const char* keep : {"DISPLAY", "PATH", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"})
    if (const char* v = std::getenv(keep)) env.push_back(std::string(keep) + "=" + v);
  return env;
}

}  // namespace lumbrex::testing
