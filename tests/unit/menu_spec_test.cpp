#include "commands/menu_spec.hpp"

#include <gtest/gtest.h>

#include "commands/args.hpp"

namespace lumbrex::commands {
namespace {

TEST(MenuSpec, MissingFieldsTakeTheirDefaultsAndOtherKeysAreIgnored) {
  auto items = menu_specs("show_tab_menu", "items", nlohmann::json::parse(R"([
    {"label": "새 창", "args": "-n", "icon": "x", "put_back": true},
    {"sep": true},
    {"label": "관리자 권한으로 실행", "admin": true, "args": null},
    {}
  ])"));
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].label, "새 창");
  EXPECT_EQ(items[0].args, "-n");
  EXPECT_FALSE(items[0].sep);
  EXPECT_FALSE(items[0].put_back) << "a page cannot make an item move windows";
  EXPECT_TRUE(items[1].sep);
  EXPECT_EQ(items[1].label, "");
  EXPECT_TRUE(items[2].admin);
  EXPECT_EQ(items[2].args, "");
  EXPECT_FALSE(items[3].admin || items[3].sep);
}

TEST(MenuSpec, AFieldOfTheWrongTypeIsRefusedWithItsName) {
  for (const char* bad : {R"([{"label": 3}])", R"([{"args": ["-n"]}])", R"([{"sep": "yes"}])"}) {
    try {
      menu_specs("show_tab_menu", "items", nlohmann::json::parse(bad));
      ADD_FAILURE() << bad << " was accepted";
    } catch (const ArgError& e) {
      EXPECT_EQ(
          std::string(e.what()).rfind("invalid args `items` for command `show_tab_menu`: ", 0), 0u)
          << e.what();
    }
  }
}

}  // namespace
}  // namespace lumbrex::commands
