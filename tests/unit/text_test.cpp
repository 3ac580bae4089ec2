#include "platform/text.hpp"

#include <gtest/gtest.h>

namespace lumbrex::platform {
namespace {

TEST(Text, BlankMeansOnlyUnicodeWhiteSpace) {
  for (const char* blank : {"", " ", "\t\n\r\v\f", "\u00a0", "\u3000", "\u2003\u2028", "\u0085"})
    EXPECT_TRUE(is_blank(blank)) << blank;
  for (const char* text : {"a", " x ", "\u200b", "_", "\xff"}) EXPECT_FALSE(is_blank(text)) << text;
}

TEST(Text, BytesBecomeValidUtf8) {
  EXPECT_EQ(latin1_to_utf8("caf\xe9"), "caf\u00e9");
  EXPECT_EQ(valid_utf8("\ucc3d \xff!"), "\ucc3d \ufffd!");
  EXPECT_EQ(valid_utf8("\ucc3d"), "\ucc3d");
  EXPECT_EQ(until_nul(std::string_view("title\0rest", 10)), "title");
}

}  // namespace
}  // namespace lumbrex::platform
