#include "store/registered.hpp"

#include <glib.h>

#include <fstream>
#include <iterator>

#include "logger/paths.hpp"
#include "store/atomic_file.hpp"

namespace lumbrex::store {

std::filesystem::path registered_path() { return logger::data_dir() / "registered.json"; }

std::string get_registered() {
  std::ifstream in(registered_path(), std::ios::binary);
  if (!in) return {};
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || !g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
    return {};
  return text;
}

Status set_registered(std::string_view data) { return write_file_atomic(registered_path(), data); }

}  // namespace lumbrex::store
