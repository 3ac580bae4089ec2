#include "platform/diagnosis.hpp"

#include <optional>

#include "x11_fixture.hpp"
#include "x11_probe.hpp"
#include "x11_testwin.hpp"

namespace lumbrex::testing {
namespace {
using platform::Exclusion;

class Diagnosis : public X11Test {};

TEST_F(Diagnosis, EachWindowGetsTheReasonTheListLeftItOutFor) {
  Probe probe;
  struct Case {
    std::vector<std::string> args;
    std::optional<Exclusion> reason;
  };
  const std::vector<Case> cases = {
      {{"--title", "plain"}, std::nullopt},
      {{"--title", "iconic", "--iconic"}, Exclusion::minimised},
      {{"--title", "elsewhere", "--desktop", "1"}, Exclusion::other_desktop},
      {{"--title", "on top", "--state", "above"}, Exclusion::kept_above_or_below},
      {{"--title", "a utility", "--type", "utility"}, Exclusion::not_normal_type},
  };
  std::vector<TestWin> wins;
  for (const auto& c : cases) wins.emplace_back(c.args);
  const std::int64_t own = probe.own_window("ours", true);
  ASSERT_NE(own, 0);
  std::vector<platform::WindowDiagnosis> got;
  auto reason_of = [&](std::int64_t id) -> std::optional<std::optional<Exclusion>> {
    for (const auto& d : got)
      if (d.hwnd == id) return d.reason;
    return std::nullopt;
  };
  ASSERT_TRUE(wait_until([&] {
    got = platform::diagnose_windows();
    for (std::size_t i = 0; i < cases.size(); ++i)
      if (reason_of(wins[i].id()) != std::optional<std::optional<Exclusion>>(cases[i].reason))
        return false;
    return reason_of(own) == std::optional<Exclusion>(Exclusion::own_window);
  })) <<
      [&] {
        std::string text;
        for (const auto& d : got)
          text += d.title + "=" + (d.reason ? platform::exclusion_name(*d.reason) : "listed") + " ";
        return text;
      }();
  for (const auto& d : got)
    if (d.hwnd == wins[0].id()) {
      EXPECT_EQ(d.title, "plain");
      EXPECT_EQ(d.process, "testwin");
      EXPECT_EQ(to_json(d)["reason"], nullptr);
    } else if (d.hwnd == wins[1].id()) {
      EXPECT_EQ(to_json(d)["reason"], "minimised");
    }
}

}  // namespace
}  // namespace lumbrex::testing
