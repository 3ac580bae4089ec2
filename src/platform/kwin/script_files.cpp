#include "platform/kwin/script_files.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/kwin/scripts.hpp"

namespace lumbrex::platform::kwin {
namespace {

namespace fs = std::filesystem;
constexpr std::string_view kPrefix = "lumbrex-kwin-";

std::string runtime_dir() {
  const char* d = std::getenv("XDG_RUNTIME_DIR");
  return d && *d ? d : "";
}

std::string run_dir(pid_t pid) {
  return runtime_dir() + "/" + std::string(kPrefix) + std::to_string(pid);
}

Status write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) return fail("cannot write " + path);
  return ok();
}

bool alive(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

std::string watch_plugin(pid_t pid) { return "lumbrex-watch-" + std::to_string(pid); }

Result<ScriptFiles> write_script_files(const std::string& service) {
  if (runtime_dir().empty()) return fail("no XDG_RUNTIME_DIR for KWin's scripts");
  const pid_t self = getpid();
  remove_run_dir(self);  // a process of this number that ended long ago left it
  ScriptFiles files{.dir = run_dir(self)};
  if (mkdir(files.dir.c_str(), 0700) != 0) return fail("cannot make " + files.dir);
  files.watch = files.dir + "/watch.js";
  auto source = script_source(Script::watch, service);
  if (!source) return fail(source.error());
  if (Status s = write_file(files.watch, *source); !s) return fail(s.error());
  return files;
}

Result<std::string> write_act_file(const ScriptFiles& files, const std::string& service,
                                   std::uint64_t token) {
  auto source = script_source(Script::act, service, token);
  if (!source) return fail(source.error());
  const std::string path = files.dir + "/act-" + std::to_string(token) + ".js";
  if (Status s = write_file(path, *source); !s) return fail(s.error());
  return path;
}

void remove_act_file(const std::string& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

std::vector<pid_t> ended_runs() {
  std::vector<pid_t> out;
  const std::string base = runtime_dir();
  std::error_code ec;
  if (base.empty()) return out;
  for (const auto& e : fs::directory_iterator(base, ec)) {
    const std::string name = e.path().filename().string();
    if (!name.starts_with(kPrefix)) continue;
    pid_t pid = 0;
    const char* first = name.data() + kPrefix.size();
    const char* last = name.data() + name.size();
    auto [end, err] = std::from_chars(first, last, pid);
    if (err != std::errc{} || end != last || pid <= 0 || pid == getpid() || alive(pid)) continue;
    out.push_back(pid);
  }
  return out;
}

void remove_run_dir(pid_t pid) {
  if (runtime_dir().empty()) return;
  std::error_code ignored;
  fs::remove_all(run_dir(pid), ignored);
}

}  // namespace lumbrex::platform::kwin
