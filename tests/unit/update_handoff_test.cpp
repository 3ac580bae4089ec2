// A package that the desktop has no handler for is reported, not silently dropped.
#include <gtest/gtest.h>

#include "scoped_env.hpp"
#include "temp_home.hpp"
#include "update/handoff.hpp"

namespace lumbrex::update {
namespace {

TEST(UpdateHandOff, NoHandlerForThePackageIsAnInstallerFailure) {
  testing::TempHome home;
  testing::ScopedEnv env;
  env.set("XDG_DATA_DIRS", (home.home() / "no-applications").string());
  auto package = home.home() / "Lumbrex-update.msi";
  home.write(package, "not an installer this desktop knows");
  auto opened = open_installer(package);
  ASSERT_FALSE(opened);
  EXPECT_TRUE(opened.error().starts_with("설치 실행 실패: ")) << opened.error();
}

}  // namespace
}  // namespace lumbrex::update
