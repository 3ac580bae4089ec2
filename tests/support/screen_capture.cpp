#include "screen_capture.hpp"

#include <cstdlib>

namespace lumbrex::testing {

std::filesystem::path screens_dir() {
  auto dir = std::filesystem::path(LUMBREX_PATH).parent_path() / "e2e-screens";
  std::filesystem::create_directories(dir);
  return dir;
}

bool capture_screen(const std::string& name, std::optional<Area> area) {
  const auto file = screens_dir() / (name + ".png");
  std::string cmd = "import -window root";
  if (area)
    cmd += " -crop " + std::to_string(area->width) + "x" + std::to_string(area->height) + "+" +
           std::to_string(area->x) + "+" + std::to_string(area->y) + " +repage";
  cmd += " '" + file.string() + "' 2>/dev/null";
  return std::system(cmd.c_str()) == 0;
}

bool run_xdotool(const std::string& args) {
  const std::string cmd = "xdotool " + args;
  return std::system(cmd.c_str()) == 0;
}

}  // namespace lumbrex::testing
