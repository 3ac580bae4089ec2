#include <gtk/gtk.h>

#include <optional>

#include "bar/identity.hpp"
#include "commands/dispatcher.hpp"
#include "platform/windows.hpp"
#include "x11_fixture.hpp"
#include "x11_probe.hpp"
#include "x11_testwin.hpp"

namespace lumbrex::testing {
namespace {

using commands::Value;

class DispatchPlatform : public X11Test {
 protected:
  // Sends one request as a page would and waits for its one reply, serving the main loop.
  static Result<Value> call(std::string_view name, const nlohmann::json& args,
                            bar::Caller caller = {"main", nullptr}) {
    std::optional<Result<Value>> reply;
    const bool known = commands::dispatch(name, args, caller,
                                          [&](Result<Value> r) { reply.emplace(std::move(r)); });
    EXPECT_TRUE(known) << name;
    EXPECT_TRUE(wait_until([&] { return reply.has_value(); })) << name << " never replied";
    return reply.value_or(Result<Value>(fail("no reply")));
  }

  // A bar: a window of this process, as the program's own bars are, shown at (100, 25) and
  // `width` wide; its X id once the window manager has put it there, none if it never does.
  // What the tests read about the bar (its top, its frame) holds only from then on. The first
  // window of the run may wait for cold font and theme caches, hence the long deadline.
  static std::optional<std::int64_t> show_bar(GtkWidget* bar, int width) {
    gtk_window_set_decorated(GTK_WINDOW(bar), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(bar), width, 36);
    gtk_window_move(GTK_WINDOW(bar), 100, 25);
    gtk_widget_show(bar);
    std::optional<std::int64_t> id;
    Probe probe;
    // The place counts only once the window manager manages the window: a window seen at its
    // place before that may still be put elsewhere by the manager's own placement, which on a
    // loaded machine comes late. Where it put the bar elsewhere, the bar is moved back.
    const bool placed = wait_until(
        [&] {
          auto got = bar::controller_hwnd(GTK_WINDOW(bar));
          if (got) id = *got;
          if (!id || !probe.managed(*id)) return false;
          if (platform::get_rect(*id) == platform::Rect{100, 25, width, 36}) return true;
          gtk_window_move(GTK_WINDOW(bar), 100, 25);
          return false;
        },
        30s);
    EXPECT_TRUE(placed) << "the bar never reached (100, 25) at " << width << " x 36";
    return placed ? id : std::nullopt;
  }
};

TEST_F(DispatchPlatform, GetWindowRectDecodesItsArgumentAndAnswersNullForNoWindow) {
  auto fractional = call("get_window_rect", {{"hwnd", 1.5}});
  ASSERT_FALSE(fractional.ok());
  EXPECT_EQ(fractional.error().rfind("invalid args `hwnd` for command `get_window_rect`: ", 0), 0u)
      << fractional.error();

  Probe probe;
  auto none = call("get_window_rect", {{"hwnd", probe.unused_id()}});
  ASSERT_TRUE(none.ok()) << none.error();
  EXPECT_TRUE(none->is_null());
}

TEST_F(DispatchPlatform, RecordsReachThePageInTheirKeyOrder) {
  GtkWidget* bar = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  ASSERT_TRUE(show_bar(bar, 900));
  TestWin target({"--title", "target", "--pos", "400,400", "--size", "300x200"});

  auto list = call("list_windows", nlohmann::json::object());
  ASSERT_TRUE(list.ok());
  std::optional<Value> entry;
  for (const Value& w : *list)
    if (w["hwnd"] == target.id()) entry = w;
  ASSERT_TRUE(entry) << list->dump();
  EXPECT_EQ(entry->dump(), Value({{"hwnd", target.id()},
                                  {"title", "target"},
                                  {"pid", target.pid()},
                                  {"process", "testwin"},
                                  {"path", std::filesystem::canonical(testwin_path()).string()},
                                  {"appId", "Testwin"}})
                               .dump());

  // A task command: placed on a worker, answered on the main thread.
  auto placed =
      call("attach_below", {{"target", target.id()}, {"sizeMode", "keep"}, {"align", "left"}},
           {"main", bar});
  ASSERT_TRUE(placed.ok()) << placed.error();
  EXPECT_EQ(placed->dump(), R"({"x":100,"y":59,"w":)" + std::to_string((*placed)["w"].get<int>()) +
                                R"(,"h":)" + std::to_string((*placed)["h"].get<int>()) + "}");
  auto rect = call("get_window_rect", {{"hwnd", target.id()}});
  ASSERT_TRUE(rect.ok());
  EXPECT_EQ(*rect, *placed);
  gtk_widget_destroy(bar);
}

// The place an earlier run kept for the window is the put-back's target; without one, the
// window's own frame before its first placement is.
TEST_F(DispatchPlatform, AnAttachKeepsTheOriginalPlaceItWasGivenForThePutBack) {
  GtkWidget* bar = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  ASSERT_TRUE(show_bar(bar, 900));
  TestWin given({"--title", "given", "--pos", "400,400", "--size", "300x200"});
  TestWin own({"--title", "own", "--pos", "450,420", "--size", "300x200"});
  const auto own_rect = platform::get_rect(own.id());
  ASSERT_TRUE(own_rect);
  const Value earlier = {{"x", 250}, {"y", 300}, {"w", 350}, {"h", 250}};
  const nlohmann::json keep = {{"sizeMode", "keep"}, {"align", "left"}};

  auto none = call("original_place", {{"hwnd", given.id()}});
  ASSERT_TRUE(none.ok()) << none.error();
  EXPECT_TRUE(none->is_null());
  nlohmann::json args = keep;
  args["target"] = given.id();
  args["original"] = earlier;
  ASSERT_TRUE(call("attach_below", args, {"main", bar}).ok());
  auto kept = call("original_place", {{"hwnd", given.id()}});
  ASSERT_TRUE(kept.ok()) << kept.error();
  EXPECT_EQ(*kept, earlier);

  args = keep;
  args["target"] = own.id();
  args["original"] = nullptr;
  ASSERT_TRUE(call("attach_below", args, {"main", bar}).ok());
  auto own_kept = call("original_place", {{"hwnd", own.id()}});
  ASSERT_TRUE(own_kept.ok()) << own_kept.error();
  EXPECT_EQ(*own_kept, platform::to_json(*own_rect));
  gtk_widget_destroy(bar);
}

TEST_F(DispatchPlatform, FollowsOfADraggedBarAreAllAnsweredAndEndWithTheWindowBelowIt) {
  GtkWidget* bar = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  auto bar_id = show_bar(bar, 600);
  ASSERT_TRUE(bar_id);
  TestWin target({"--title", "dragged along", "--pos", "400,400", "--size", "300x200"});
  const nlohmann::json args = {{"target", target.id()}, {"sizeMode", "keep"}, {"align", "left"}};
  auto attached = call("attach_below", args, {"bar-drag", bar});
  ASSERT_TRUE(attached.ok()) << attached.error();

  // Fifty pointer moves' worth of follows, sent as fast as a page would during a drag.
  int answered = 0;
  for (int step = 1; step <= 50; ++step) {
    gtk_window_move(GTK_WINDOW(bar), 100 + 4 * step, 25 + 2 * step);
    commands::dispatch("follow_below", args, {"bar-drag", bar},
                       [&](Result<Value> r) { answered += r.ok(); });
    pump_main_loop();
  }
  EXPECT_TRUE(wait_until([&] { return answered == 50; }, 20s)) << answered << " of 50 answered";
  const platform::Rect below{300, 125 + 36 - 2, (*attached)["w"].get<int>(),
                             (*attached)["h"].get<int>()};
  EXPECT_TRUE(wait_until([&] {
    if (platform::get_rect(*bar_id) != platform::Rect{300, 125, 600, 36}) return false;
    call("follow_below", args, {"bar-drag", bar});  // the bar's last move may postdate the last
    return platform::get_rect(target.id()) == below;
  }));
  gtk_widget_destroy(bar);
}

TEST_F(DispatchPlatform, ReserveIfDockedActsOnTheCallingBar) {
  auto nobody = call("reserve_if_docked", nlohmann::json::object());
  ASSERT_FALSE(nobody.ok());
  EXPECT_EQ(nobody.error(), "x11_window is null");

  GtkWidget* bar = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  auto id = show_bar(bar, 900);
  ASSERT_TRUE(id);
  auto asked = call("reserve_if_docked", nlohmann::json::object(), {"main", bar});
  ASSERT_TRUE(asked.ok()) << asked.error();
  EXPECT_TRUE(asked->is_null());
  // 25 below the top of a work area that starts at 0: more than 12, so not docked.
  EXPECT_TRUE(wait_for_log("reserve_if_docked ctrl=" + std::to_string(*id) +
                           " bar_top=25 work_top=0 diff=25 → skip"));
  gtk_widget_destroy(bar);
}

}  // namespace
}  // namespace lumbrex::testing
