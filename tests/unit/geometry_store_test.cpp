#include "shell/geometry_store.hpp"

#include <gtest/gtest.h>

namespace lumbrex::shell::geometry {
namespace {

TEST(GeometryStore, RoundTripKeepsGoodRecordsAndDropsBadOnes) {
  Records records = parse(R"({
    "main": {"x": -20, "y": 25, "width": 900, "height": 36},
    "bar-abc123": {"x": 1, "y": 2, "width": 3.5, "height": 4},
    "zero": {"x": 0, "y": 0, "width": 0, "height": 36},
    "no y": {"x": 1, "width": 3, "height": 4},
    "bad label!": {"x": 1, "y": 2, "width": 3, "height": 4},
    "list": [1, 2, 3, 4]
  })");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records.at("main"), (Record{-20, 25, 900, 36}));
  EXPECT_EQ(parse(serialize(records)), records);
  for (const char* text : {"", "not json", "[]", "null", "{\"main\": 5}"})
    EXPECT_TRUE(parse(text).empty()) << text;
}

}  // namespace
}  // namespace lumbrex::shell::geometry
