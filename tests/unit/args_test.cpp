#include "commands/args.hpp"

#include <gtest/gtest.h>

#include "commands/dispatcher.hpp"

namespace lumbrex::commands {
namespace {
using nlohmann::json;

// Runs a command that is answered on the spot, as the shell would, and returns its reply.
std::optional<Result<Value>> call(std::string_view name, const json& args) {
  std::optional<Result<Value>> got;
  bool known = dispatch(name, args, Caller{"main", nullptr},
                        [&](Result<Value> r) { got.emplace(std::move(r)); });
  if (!known) return std::nullopt;
  return got;
}

TEST(Decoding, BadArgumentsAreRefusedWithTheirExactText) {
  struct Case {
    const char* command;
    json args;
    const char* error;
  } cases[] = {
      {"get_window_rect", json::object(),
       "invalid args `hwnd` for command `get_window_rect`: command get_window_rect missing "
       "required key hwnd"},
      {"get_window_rect",
       {{"hwnd", 1.5}},
       "invalid args `hwnd` for command `get_window_rect`: invalid type: floating point `1.5`, "
       "expected i64"},
      {"get_window_rect", json::parse(R"({"hwnd": 9223372036854775808})"),
       "invalid args `hwnd` for command `get_window_rect`: invalid value: integer "
       "`9223372036854775808`, expected i64"},
      {"close_window",
       {{"hwnd", "12"}},
       "invalid args `hwnd` for command `close_window`: invalid type: string \"12\", expected "
       "i64"},
      {"log_event",
       {{"level", "INFO"}, {"msg", 5}},
       "invalid args `msg` for command `log_event`: invalid type: integer `5`, expected a "
       "string"},
      // Arguments decode in the table's order: the first bad one is the one reported.
      {"log_event",
       {{"level", nullptr}, {"msg", nullptr}},
       "invalid args `level` for command `log_event`: invalid type: null, expected a string"},
      {"set_run_as_admin",
       {{"enabled", 1}},
       "invalid args `enabled` for command `set_run_as_admin`: invalid type: integer `1`, "
       "expected a boolean"},
      {"minimize_others",
       {{"keep", {1, 2.5}}},
       "invalid args `keep` for command `minimize_others`: invalid type: floating point `2.5`, "
       "expected i64"},
      {"attach_below",
       {{"target", 5}, {"sizeMode", "fill"}},
       "invalid args `align` for command `attach_below`: command attach_below missing required "
       "key align"},
      {"attach_below",
       {{"target", 5}, {"sizeMode", "fill"}, {"align", "left"}, {"original", {1, 2, 3, 4}}},
       "invalid args `original` for command `attach_below`: invalid type: sequence, expected a "
       "map"},
      {"attach_below",
       {{"target", 5},
        {"sizeMode", "fill"},
        {"align", "left"},
        {"original", {{"x", 1}, {"y", 2}, {"w", 3}}}},
       "invalid args `original` for command `attach_below`: missing field `h`"},
      {"attach_below",
       {{"target", 5},
        {"sizeMode", "fill"},
        {"align", "left"},
        {"original", {{"x", 1}, {"y", 2.5}, {"w", 3}, {"h", 4}}}},
       "invalid args `original` for command `attach_below`: field `y`: invalid type: floating "
       "point `2.5`, expected i64"},
      {"attach_below",
       {{"target", 5},
        {"sizeMode", "fill"},
        {"align", "left"},
        {"original", {{"x", 1}, {"y", 2}, {"w", 0}, {"h", 4}}}},
       "invalid args `original` for command `attach_below`: expected a rectangle with a positive "
       "width and height"},
  };
  for (const auto& c : cases) {
    auto reply = call(c.command, c.args);
    ASSERT_TRUE(reply) << c.command;
    ASSERT_FALSE(reply->ok()) << c.command;
    EXPECT_EQ(reply->error(), c.error);
  }
}

TEST(Decoding, LargestIntegersAreAccepted) {
  std::int64_t out = 0;
  std::string why;
  EXPECT_TRUE(to_i64(json::parse("9223372036854775807"), out, why));
  EXPECT_EQ(out, INT64_MAX);
  EXPECT_TRUE(to_i64(json::parse("-9223372036854775808"), out, why));
  EXPECT_EQ(out, INT64_MIN);
  EXPECT_FALSE(to_i64(json::parse("1e3"), out, why));
}

TEST(Dispatch, UnknownAndMiscasedNamesAreDeclined) {
  for (const char* name : {"app_versio", "App_version", "APP_VERSION", "app_version ", ""})
    EXPECT_FALSE(call(name, json::object())) << name;
}

TEST(Dispatch, ThinCommandsAnswerAtOnce) {
  auto version = call("app_version", json::object());
  ASSERT_TRUE(version && version->ok());
  EXPECT_EQ(version->value(), "0.1.80");

  // Keys it does not use are ignored; the stored choice does not exist on this platform.
  auto set = call("set_run_as_admin", {{"enabled", true}, {"extra", 1}});
  ASSERT_TRUE(set && set->ok());
  auto status = call("run_as_admin_status", json::object());
  EXPECT_EQ(status->value(), false);

  auto load = call("system_load", json::object());
  ASSERT_TRUE(load && load->ok());
  const Value& v = load->value();
  std::vector<std::string> keys;
  for (auto it = v.begin(); it != v.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"cpu", "mem", "uptime"}));
  EXPECT_TRUE(v["cpu"].is_number_float());
  EXPECT_TRUE(v["mem"].is_number_float());
  EXPECT_TRUE(v["uptime"].is_number_integer());
  EXPECT_GT(v["uptime"].get<std::int64_t>(), 0);
}

}  // namespace
}  // namespace lumbrex::commands
