#include "util/json_text.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace lumbrex {
namespace {

TEST(JsonText, UnpairedSurrogatesBecomeReplacementCharacters) {
  struct Case {
    const char* text;
    const char* expected;  // nullptr: nothing to change
  } cases[] = {
      {R"(["plain", "\u00e9", "\ud83d\ude00"])", nullptr},
      {R"(["half \ud83d emoji"])", R"(["half \ufffd emoji"])"},
      {R"(["\ude00 first", "last \ud83d"])", R"(["\ufffd first", "last \ufffd"])"},
      {R"(["\ud83d\ud83d\ude00"])", R"(["\ufffd\ud83d\ude00"])"},
      // An escaped backslash before "u" is no escape, and outside strings nothing is touched.
      {R"(["\\ud83d"])", nullptr},
      {R"({"\ud800": 1})", R"({"\ufffd": 1})"},
      {R"(["\ud83"])", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    auto out = without_lone_surrogates(c.text);
    if (!c.expected) {
      EXPECT_FALSE(out) << c.text;
      continue;
    }
    ASSERT_TRUE(out) << c.text;
    EXPECT_EQ(*out, c.expected) << c.text;
    EXPECT_FALSE(nlohmann::json::parse(*out, nullptr, false).is_discarded()) << *out;
  }
}

}  // namespace
}  // namespace lumbrex
