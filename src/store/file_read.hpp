#pragma once
// Reading a small file of ours whole.
#include <filesystem>
#include <string>

namespace lumbrex::store {

struct FileRead {
  std::string bytes;
  int error = 0;  // errno of what stopped the read; ENOENT means there is no file
};

FileRead read_all(const std::filesystem::path& path);

}  // namespace lumbrex::store
