#pragma once
// A throw-away home directory for one test. While it lives, HOME and the XDG directories of this
// process point into it (and so do those of the programs a test starts), so nothing touches the
// real user's files. Kept afterwards when LUMBREX_KEEP_TEST_HOME is set, for a look.
#include <filesystem>
#include <optional>
#include <string>

namespace lumbrex::testing {

class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::filesystem::path& home() const { return home_; }
  std::filesystem::path data_home() const { return home_ / ".local" / "share"; }
  std::filesystem::path config_home() const { return home_ / ".config"; }
  std::filesystem::path cache_home() const { return home_ / ".cache"; }
  std::filesystem::path data_dir() const { return data_home() / "com.quendorlabs.lumbrex"; }
  std::filesystem::path log_dir() const { return data_dir() / "logs"; }

  // Writes a file, creating its folders; relative paths are under data_dir().
  void write(const std::filesystem::path& path, const std::string& content) const;
  // The file's content, or none when it cannot be read; relative paths are under data_dir().
  std::optional<std::string> read(const std::filesystem::path& path) const;

 private:
  std::filesystem::path resolve(const std::filesystem::path& path) const;

  std::filesystem::path home_;
  std::optional<std::string> saved_[4];
};

// The whole file, or "" when it cannot be read.
std::string read_file(const std::filesystem::path& path);

}  // namespace lumbrex::testing
