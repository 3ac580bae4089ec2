#include "shell/request.hpp"

#include <gtest/gtest.h>

#include <string>

namespace lumbrex::shell {
namespace {

std::string nested(int depth) {
  return R"({"kind":"invoke","name":"log_event","args":)" + std::string(depth, '[') +
         std::string(depth, ']') + "}";
}

TEST(BridgeRequest, ShapesThatAreReadAndShapesThatAreRefused) {
  struct Case {
    std::string text;
    const char* error;  // nullptr: accepted
  } cases[] = {
      {R"({"kind":"invoke","name":"app_version"})", nullptr},
      {R"({"kind":"shell","name":"emit","args":{"event":"x","payload":"[[[[{{"}})", nullptr},
      {R"({"kind":"invoke","name":"x","args":null})", nullptr},
      {"", "malformed bridge request"},
      {"[]", "malformed bridge request"},
      {R"({"kind":1,"name":"x"})", "malformed bridge request"},
      {R"({"kind":"invoke"})", "malformed bridge request"},
      {R"({"kind":"invoke","name":"x")", "malformed bridge request"},
      // One level is the request itself; its args may take the rest.
      {nested(63), nullptr},
      {nested(64), "bridge request nested too deeply (the limit is 64 levels)"},
      {nested(200'000), "bridge request nested too deeply (the limit is 64 levels)"},
      {std::string(kMaxRequestBytes + 1, ' '),
       "bridge request too large: 1048577 bytes (the limit is 1048576)"},
  };
  for (const auto& c : cases) {
    auto r = parse_bridge_request(c.text);
    if (c.error) {
      ASSERT_FALSE(r.ok()) << c.text.substr(0, 80);
      EXPECT_EQ(r.error(), c.error) << c.text.substr(0, 80);
    } else {
      ASSERT_TRUE(r.ok()) << c.text.substr(0, 80) << ": " << r.error();
      EXPECT_TRUE(r->args.is_object() || r->args.is_array());
    }
  }
}

TEST(BridgeRequest, BracketsInsideStringsDoNotCount) {
  std::string deep_text = R"({"kind":"invoke","name":"set_registered","args":{"data":")" +
                          std::string(1000, '[') + R"(\"\\"}})";
  auto r = parse_bridge_request(deep_text);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->args["data"].get<std::string>(), std::string(1000, '[') + "\"\\");
}

}  // namespace
}  // namespace lumbrex::shell
