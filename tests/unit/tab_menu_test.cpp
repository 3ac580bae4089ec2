// What a tab menu's chosen item launches: real processes started from a recording script, the
// launch lines read from the day log of a temporary HOME.
#include "bar/tab_menu.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "logger/format.hpp"
#include "logger/log.hpp"
#include "runtime/child_env.hpp"
#include "temp_home.hpp"
#include "wait.hpp"

namespace lumbrex::bar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TempHome;
using testing::wait_until;

class TabMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = home_.home() / "bin" / "recorder";
    // Writes its argv, NUL-separated, to a file beside it; the rename makes the file appear whole.
    home_.write(
        program_,
        "#!/bin/sh\nprintf '%s\\0' \"$0\" \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.argv\"\n");
    fs::permissions(program_, fs::perms::owner_all);
  }

  std::string record() const { return program_.string() + ".argv"; }

  std::optional<std::vector<std::string>> recorded_argv() {
    if (!wait_until([&] { return fs::exists(record()); }, 10s)) return std::nullopt;
    std::string text = testing::read_file(record());
    std::vector<std::string> out;
    for (std::size_t start = 0, end; (end = text.find('\0', start)) != std::string::npos;
         start = end + 1)
      out.push_back(text.substr(start, end - start));
    return out;
  }

  std::string log_text() {
    logger::flush_for(std::chrono::seconds(20));
    std::string all;
    if (fs::exists(home_.log_dir()))
      for (const auto& f : fs::directory_iterator(home_.log_dir())) all += testing::read_file(f);
    return all;
  }

  TempHome home_;
  fs::path program_;
};

TEST_F(TabMenuTest, ChosenItemStartsTheProgramWithItsArgsSplitOnWhiteSpace) {
  struct Case {
    std::string args;
    std::vector<std::string> want;  // after argv[0]
  };
  const std::vector<Case> cases = {
      {"--incognito", {"--incognito"}},
      {"  --new-window\t--profile-directory=Default \n",
       {"--new-window", "--profile-directory=Default"}},
      {"   ", {}},
      {"", {}},
      // No shell: nothing in the text is interpreted.
      {"$HOME ; touch x `id` 'a b'", {"$HOME", ";", "touch", "x", "`id`", "'a", "b'"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("args \"" + c.args + "\"");
    fs::remove(record());
    remember_tab_menu(program_.string(), 0, {{.label = "새 창", .args = c.args}});
    EXPECT_TRUE(handle_tab_menu_event("tabmenu_0"));
    auto argv = recorded_argv();
    ASSERT_TRUE(argv) << "the program never ran";
    std::vector<std::string> want = {program_.string()};
    want.insert(want.end(), c.want.begin(), c.want.end());
    EXPECT_EQ(*argv, want);
    // One line, whatever the arguments hold: their line feed and tab are spelled out.
    EXPECT_NE(log_text().find("[INFO] tab menu: open -na " + program_.string() + " " +
                              logger::escape_controls(c.args) + "\n"),
              std::string::npos);
  }
}

TEST_F(TabMenuTest, OnlyTheNewestMenusItemsAndNoSeparatorLaunch) {
  auto made =
      remember_tab_menu(program_.string(), 0, {{.label = "a"}, {.sep = true}, {.label = "b"}});
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0].id, "tabmenu_0");
  EXPECT_EQ(made[1].id, "tabmenu_2");
  EXPECT_FALSE(handle_tab_menu_event("tabmenu_1"));

  // A second tab's menu before anything was chosen from the first.
  remember_tab_menu(program_.string(), 0, {{.label = "only"}});
  for (const char* stale : {"tabmenu_2", "tabmenu_1", "tabmenu_", "tabmenu_00", "tray_quit"})
    EXPECT_FALSE(handle_tab_menu_event(stale)) << stale;
  // Nothing was started by any of them: the one live id still starts the program once.
  EXPECT_FALSE(fs::exists(record()));
  EXPECT_TRUE(handle_tab_menu_event("tabmenu_0"));
  EXPECT_TRUE(recorded_argv());
}

TEST_F(TabMenuTest, TheProgramGetsTheUsersEnvironmentWithoutTheSettingsWeMadeForOurselves) {
  setenv("LUMBREX_TEST_USER_SET", "mine", 1);
  runtime::set_own_env("LUMBREX_TEST_USER_SET", "ours");  // the user's value stands
  runtime::set_own_env("LUMBREX_TEST_OWN_SET", "1");
  // As the language we show is set over the user's LANGUAGE, or where the user set none.
  setenv("LUMBREX_TEST_USER_REPLACED", "mine", 1);
  runtime::replace_own_env("LUMBREX_TEST_USER_REPLACED", "ours");
  unsetenv("LUMBREX_TEST_OWN_REPLACED");
  runtime::replace_own_env("LUMBREX_TEST_OWN_REPLACED", "ours");
  EXPECT_STREQ(getenv("LUMBREX_TEST_USER_SET"), "mine");
  EXPECT_STREQ(getenv("LUMBREX_TEST_OWN_SET"), "1");
  EXPECT_STREQ(getenv("LUMBREX_TEST_USER_REPLACED"), "ours");

  const fs::path program = home_.home() / "bin" / "env-recorder";
  home_.write(program, "#!/bin/sh\nenv > \"$0.tmp\" && mv \"$0.tmp\" \"$0.env\"\n");
  fs::permissions(program, fs::perms::owner_all);
  remember_tab_menu(program.string(), 0, {{.label = "새 창"}});
  EXPECT_TRUE(handle_tab_menu_event("tabmenu_0"));
  const std::string record = program.string() + ".env";
  ASSERT_TRUE(wait_until([&] { return fs::exists(record); }, 10s)) << "the program never ran";
  const std::string env = "\n" + testing::read_file(record);
  EXPECT_NE(env.find("\nLUMBREX_TEST_USER_SET=mine\n"), std::string::npos) << env;
  EXPECT_EQ(env.find("\nLUMBREX_TEST_OWN_SET="), std::string::npos) << env;
  EXPECT_NE(env.find("\nLUMBREX_TEST_USER_REPLACED=mine\n"), std::string::npos) << env;
  EXPECT_EQ(env.find("\nLUMBREX_TEST_OWN_REPLACED="), std::string::npos) << env;
  EXPECT_NE(env.find("\nHOME=" + home_.home().string() + "\n"), std::string::npos) << env;
}

TEST_F(TabMenuTest, EmptyPathLaunchesNothingAndAMissingProgramIsLogged) {
  remember_tab_menu("", 0, {{.label = "새 창 열기"}});
  EXPECT_TRUE(handle_tab_menu_event("tabmenu_0"));
  EXPECT_EQ(log_text().find("tab menu"), std::string::npos);

  const std::string gone = (home_.home() / "bin" / "removed").string();
  remember_tab_menu(gone, 0, {{.label = "새 창", .args = "-n"}});
  EXPECT_TRUE(handle_tab_menu_event("tabmenu_0"));
  const std::string log = log_text();
  EXPECT_NE(log.find("[ERROR] tab menu open 실패 " + gone + ": "), std::string::npos) << log;
  EXPECT_EQ(log.find("[INFO] tab menu:"), std::string::npos) << log;
}

TEST_F(TabMenuTest, PutBackFollowsASeparatorActsOnTheTabsWindowAndNeverLaunches) {
  const std::vector<MenuSpec> page = {{.label = "새 창", .args = "-n"}};
  EXPECT_EQ(with_put_back(page, false).size(), 1u);
  auto items = with_put_back(page, true);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_TRUE(items[1].sep);
  EXPECT_EQ(items[2].label, kPutBackLabel);
  EXPECT_TRUE(items[2].put_back);

  auto made = remember_tab_menu(program_.string(), 77, items);
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0].put_back, std::nullopt);
  EXPECT_EQ(made[1].id, "tabmenu_2");
  EXPECT_EQ(made[1].put_back, 77);

  // Window 77 was never placed: the choice is said in the log (by the worker that puts it
  // back, off the main thread), and the program is not started.
  EXPECT_TRUE(handle_tab_menu_event("tabmenu_2"));
  std::string log;
  EXPECT_TRUE(wait_until([&] {
    log = log_text();
    return log.find("[WARN] tab menu put back failed: no earlier place is known") !=
           std::string::npos;
  })) << log;
  EXPECT_FALSE(fs::exists(record()));

  // A newer menu without the item: its id no longer acts.
  remember_tab_menu(program_.string(), 77, with_put_back(page, false));
  EXPECT_FALSE(handle_tab_menu_event("tabmenu_2"));
}

TEST(TabMenuIds, OnlyTabMenuIdsGoToTheTabMenu) {
  EXPECT_EQ(tab_menu_id(12), "tabmenu_12");
  for (const char* id : {"tabmenu_0", "tabmenu_x"}) EXPECT_TRUE(is_tab_menu_id(id)) << id;
  for (const char* id : {"tabmenu_", "tabmenu", "tray_quit", "xtabmenu_1", ""})
    EXPECT_FALSE(is_tab_menu_id(id)) << id;
}

}  // namespace
}  // namespace lumbrex::bar
