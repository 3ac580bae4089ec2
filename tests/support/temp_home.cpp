#include "temp_home.hpp"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "logger/log.hpp"

namespace lumbrex::testing {
namespace fs = std::filesystem;
namespace {
constexpr const char* kVars[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"};
}  // namespace

TempHome::TempHome() {
  std::string pattern = (fs::temp_directory_path() / "lumbrex-home-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  home_ = pattern;
  const fs::path dirs[] = {home_, data_home(), config_home(), cache_home()};
  for (int i = 0; i < 4; ++i) {
    if (const char* v = std::getenv(kVars[i])) saved_[i] = v;
    fs::create_directories(dirs[i]);
    ::setenv(kVars[i], dirs[i].c_str(), 1);
  }
}

TempHome::~TempHome() {
  // The log's writer finds the day file from HOME at each line: what this test logged is written
  // now, or it would land in the next test's log.
  logger::flush_for(std::chrono::seconds(20));
  for (int i = 0; i < 4; ++i) {
    if (saved_[i])
      ::setenv(kVars[i], saved_[i]->c_str(), 1);
    else
      ::unsetenv(kVars[i]);
  }
  if (std::getenv("LUMBREX_KEEP_TEST_HOME")) return;
  std::error_code ignored;
  // Tests may leave read-only folders behind; make them removable first.
  for (auto& e : fs::recursive_directory_iterator(home_, ignored))
    fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(home_, ignored);
}

fs::path TempHome::resolve(const fs::path& path) const {
  return path.is_absolute() ? path : data_dir() / path;
}

void TempHome::write(const fs::path& path, const std::string& content) const {
  fs::path full = resolve(path);
  fs::create_directories(full.parent_path());
  std::ofstream(full, std::ios::binary | std::ios::trunc) << content;
}

std::optional<std::string> TempHome::read(const fs::path& path) const {
  std::ifstream in(resolve(path), std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace lumbrex::testing
