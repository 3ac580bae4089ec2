#include "shell/autostart.hpp"

#include <gtest/gtest.h>

namespace lumbrex::shell::autostart {
namespace {

TEST(Autostart, StartsTheProgramThatRunsEvenAfterAnUpgradeReplacedIt) {
  struct Case {
    std::string link, path;
  };
  for (const auto& c : std::vector<Case>{
           {"/usr/bin/lumbrex", "/usr/bin/lumbrex"},
           {"/home/u/src/lumbrex/build/lumbrex", "/home/u/src/lumbrex/build/lumbrex"},
           // An upgrade in place: the path now holds the new program.
           {"/usr/bin/lumbrex (deleted)", "/usr/bin/lumbrex"},
           {"/opt/my (deleted) apps/lumbrex", "/opt/my (deleted) apps/lumbrex"},
       }) {
    EXPECT_EQ(launch_path(c.link), c.path) << c.link;
  }
  EXPECT_NE(entry_text("/usr/bin/lumbrex").find("\nExec=/usr/bin/lumbrex\n"), std::string::npos);
}

}  // namespace
}  // namespace lumbrex::shell::autostart
