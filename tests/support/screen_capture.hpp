#pragma once
// Pictures of the screen for a person to look at (never part of a check), and the pointer and
// keyboard of xdotool for tests that act as a user does.
#include <filesystem>
#include <optional>
#include <string>

namespace lumbrex::testing {

struct Area {
  int x = 0, y = 0, width = 0, height = 0;
};

// build/e2e-screens, made when missing.
std::filesystem::path screens_dir();

// Saves the screen, or only the area, as screens_dir()/name.png; false when no picture came.
bool capture_screen(const std::string& name, std::optional<Area> area = {});

// Runs xdotool with these arguments; false when it failed.
bool run_xdotool(const std::string& args);

}  // namespace lumbrex::testing
