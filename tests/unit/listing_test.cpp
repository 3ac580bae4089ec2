#include "platform/listing.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

namespace lumbrex::platform {
namespace {

constexpr std::uint32_t kOurs = 99;
// Above any pid the kernel hands out: /proc knows no such process.
constexpr std::uint32_t kNoSuchProcess = 0x3fffffff;

SeenWindow window(std::int64_t hwnd, std::string title, std::uint32_t pid, std::string app_id) {
  return {.hwnd = hwnd,
          .x_id = static_cast<std::uint32_t>(hwnd),
          .title = std::move(title),
          .pid = pid,
          .app_id = std::move(app_id),
          .frame = {0, 0, 300, 200}};
}

TEST(Listing, EveryBackendsWindowsAreNamedByOneRule) {
  const auto parent = static_cast<std::uint32_t>(getppid());
  const std::string parent_name = *process_info(parent).name;
  const SeenWindow all[] = {
      window(1, "Doc", parent, "org.app"),
      window(2, "", parent, "org.app"),           // a blank title shows the owner's name
      window(3, "  ", kNoSuchProcess, "klass"),   // /proc gives no name: the class names it
      window(4, "Nameless", kNoSuchProcess, ""),  // nothing names it: no tab
      window(5, "Ours", kOurs, "lumbrex"),
  };
  const auto tabs = listed(all, kOurs);
  ASSERT_EQ(tabs.size(), 3u);
  EXPECT_EQ(tabs[0].title, "Doc");
  EXPECT_EQ(tabs[0].process, parent_name);
  EXPECT_EQ(tabs[0].app_id, "org.app");
  EXPECT_EQ(tabs[1].title, parent_name);
  EXPECT_EQ(tabs[2].title, "klass");
  EXPECT_EQ(tabs[2].process, "klass");
  EXPECT_EQ(tabs[2].pid, kNoSuchProcess);

  const auto why = diagnosed(all, kOurs);
  ASSERT_EQ(why.size(), 5u);
  EXPECT_EQ(why[1].title, parent_name) << "as the list shows it";
  EXPECT_EQ(why[3].reason, Exclusion::no_owner_name);
  EXPECT_EQ(why[3].title, "Nameless");
  EXPECT_EQ(why[4].reason, Exclusion::own_window);

  EXPECT_EQ(described(&all[2]), "title='  ' owner='klass' pid=" + std::to_string(kNoSuchProcess));
  EXPECT_EQ(described(nullptr), "(not a window)");
}

TEST(Listing, TheRulesInTheOrderTheX11BackendGivesThem) {
  using Reason = std::optional<Exclusion>;
  struct Case {
    const char* what;
    void (*change)(SeenWindow&);
    Reason reason;
  };
  const Case cases[] = {
      {"a tab", [](SeenWindow&) {}, std::nullopt},
      {"ours, though kept above",
       [](SeenWindow& w) { w.pid = kOurs, w.kept_above_or_below = true; }, Exclusion::own_window},
      {"another desktop before minimised",
       [](SeenWindow& w) { w.on_current_desktop = false, w.minimised = true; },
       Exclusion::other_desktop},
      {"minimised", [](SeenWindow& w) { w.minimised = true; }, Exclusion::minimised},
      {"kept above or below", [](SeenWindow& w) { w.kept_above_or_below = true; },
       Exclusion::kept_above_or_below},
      {"a utility window", [](SeenWindow& w) { w.normal_type = false; },
       Exclusion::not_normal_type},
      {"a sliver", [](SeenWindow& w) { w.frame.w = 1; }, Exclusion::too_small},
      {"no owner", [](SeenWindow& w) { w.pid = 0; }, Exclusion::no_owner},
  };
  for (const Case& c : cases) {
    SeenWindow w = window(7, "Doc", 1, "app");
    c.change(w);
    EXPECT_EQ(exclusion(w, kOurs), c.reason) << c.what;
  }
}

TEST(Listing, OnlyXWindowsAreShownForTheStripsPush) {
  SeenWindow native = window(1ll << 33, "Native", 1, "foot");
  native.x_id = 0;
  const SeenWindow all[] = {native, window(8, "X", 1, "xterm"), window(9, "Ours", kOurs, "")};
  const auto shown = shown_of(all, kOurs);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].id, 8u);
}

}  // namespace
}  // namespace lumbrex::platform
