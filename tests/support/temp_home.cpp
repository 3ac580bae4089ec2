#include "temp_home.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace lumbrex::testing {
namespace {
std::string getenv_or_empty(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

void restore(const char* name, const std::string& value) {
  if (value.empty())
    ::unsetenv(name);
  else
    ::setenv(name, value.c_str(), 1);
}
}  // namespace

TempHome::TempHome()
    : saved_home_(getenv_or_empty("HOME")),
      saved_data_(getenv_or_empty("XDG_DATA_HOME")),
      saved_config_(getenv_or_empty("XDG_CONFIG_HOME")) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "lumbrex-home-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  root_ = tmpl;
  std::filesystem::create_directories(root_ / "share");
  std::filesystem::create_directories(root_ / "config");
  ::setenv("HOME", root_.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (root_ / "share").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
}

TempHome::~TempHome() {
  restore("HOME", saved_home_);
  restore("XDG_DATA_HOME", saved_data_);
  restore("XDG_CONFIG_HOME", saved_config_);
  std::error_code ignored;
  // Tests may leave read-only folders behind; make them removable first.
  for (auto& e : std::filesystem::recursive_directory_iterator(root_, ignored))
    std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(root_, ignored);
}

std::filesystem::path TempHome::data_dir() const {
  return root_ / "share" / "com.quendorlabs.lumbrex";
}

std::filesystem::path TempHome::log_dir() const { return data_dir() / "logs"; }

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace lumbrex::testing
