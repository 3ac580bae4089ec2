#include "store/page_state.hpp"

#include <gtest/gtest.h>

#include "temp_home.hpp"

namespace lumbrex::store {
namespace {

TEST(PageState, KeepsEachKeyAndReplacesWhatIsNotAnObjectOfTexts) {
  testing::TempHome home;
  EXPECT_TRUE(get_page_state()->is_null());  // no file yet: the pages store what they have
  ASSERT_TRUE(set_page_value("tc.bars", R"(["bar-aaaaaa"])").ok());
  ASSERT_TRUE(set_page_value("tc.theme", "forest").ok());
  ASSERT_TRUE(set_page_value("tc.bars", "[]").ok());
  EXPECT_EQ(*get_page_state(), (nlohmann::json{{"tc.bars", "[]"}, {"tc.theme", "forest"}}));

  EXPECT_FALSE(set_page_value("bars", "[]").ok());
  EXPECT_FALSE(set_page_value("tc.bars", std::string(64 * 1024 + 1, 'x')).ok());

  for (const char* other : {"{\"tc.bars\": 1}", "[]", "not json"}) {
    SCOPED_TRACE(other);
    home.write(home.data_dir() / "page-state.json", other);
    EXPECT_TRUE(get_page_state()->is_null());
    ASSERT_TRUE(set_page_value("tc.mode", "all").ok());
    EXPECT_EQ(*get_page_state(), (nlohmann::json{{"tc.mode", "all"}}));
  }
}

}  // namespace
}  // namespace lumbrex::store
