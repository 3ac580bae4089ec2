#pragma once
// A throw-away home directory for one test: HOME and the XDG directories point into it while
// the object lives, so nothing touches the real user's files.
#include <filesystem>
#include <string>

namespace lumbrex::testing {

class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path data_dir() const;  // …/share/com.quendorlabs.lumbrex
  std::filesystem::path log_dir() const;

 private:
  std::filesystem::path root_;
  std::string saved_home_, saved_data_, saved_config_;
};

std::string read_file(const std::filesystem::path& path);

}  // namespace lumbrex::testing
