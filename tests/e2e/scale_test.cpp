// The bar on a display that GTK draws at twice the size (GDK_SCALE=2), as on a HiDPI screen: the
// bar and its hint are twice as large in device pixels, and what the bar does to other windows
// and to the top of the screen is worked out in device pixels. A 24-pixel panel runs along the
// top, as a scaled desktop's panel would.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app_process.hpp"
#include "screen_capture.hpp"
#include "x11_probe.hpp"
#include "x11_testwin.hpp"

namespace lumbrex::test {
namespace {

using nlohmann::json;
using platform::Rect;
using testing::Probe;
using testing::TestWin;

const std::string kBarTitle = "Lumbrex";
constexpr int kScale = 2;
constexpr int kPanel = 24;
// The bar's saved place in GTK's units, and where that puts it on the screen.
constexpr int kBarX = 100, kBarY = 200, kBarW = 600;
const Rect kBarOnScreen{kBarX * kScale, kBarY* kScale, kBarW* kScale, 36 * kScale};

// Reports the places of the tabs and the dock buttons in the page whenever they change.
const std::string kWatch = R"JS(
  const at = (el) => centre(el);
  await watch('bar', () => ({
    tabs: [...document.querySelectorAll('#tabs .tab')].map((t) => ({
      label: t.querySelector('.lbl').textContent, cls: t.className, at: at(t) })),
    dockL: at(document.getElementById('dockL')),
    dockR: at(document.getElementById('dockR')),
    width: window.innerWidth,
  }));
)JS";

std::string describe(const std::optional<Rect>& r) {
  if (!r) return "none";
  return "(" + std::to_string(r->x) + "," + std::to_string(r->y) + " " + std::to_string(r->w) +
         "x" + std::to_string(r->h) + ")";
}

class ScaleTwo : public ::testing::Test {
 protected:
  void SetUp() override {
    auto screen = screen_size();
    ASSERT_TRUE(screen);
    screen_ = *screen;
    panel_ = std::make_unique<TestWin>(std::vector<std::string>{
        "--type", "dock", "--title", "e2e panel", "--undecorated", "--pos", "0,0", "--size",
        std::to_string(screen_.width) + "x" + std::to_string(kPanel), "--strut",
        "0,0," + std::to_string(kPanel) + ",0,0,0,0,0,0," + std::to_string(screen_.width - 1) +
            ",0,0"});
    ASSERT_TRUE(panel_->ok());
    home_.write("window-state.json", R"({"main": {"x": )" + std::to_string(kBarX) + R"(, "y": )" +
                                         std::to_string(kBarY) + R"(, "width": )" +
                                         std::to_string(kBarW) + R"(, "height": 36}})");
    home_.write("registered.json",
                R"([{"id":"u1","name":"Editor","match":"testwin","enabled":true}])");
    app_ = std::make_unique<AppProcess>(home_);
    app_->set_env("GDK_SCALE", std::to_string(kScale));
    app_->set_eval_script(kWatch);
  }
  void TearDown() override {
    if (HasFailure() && app_) print_run(*app_);
  }

  // The latest report of the page once it satisfies pred.
  std::optional<json> wait_page(const std::function<bool(const json&)>& pred) {
    std::optional<json> latest;
    const std::string key = "[e2e] bar=";
    bool ok = wait_until([&] {
      latest.reset();
      for (const auto& line : app_->log_lines()) {
        auto at = line.find(key);
        if (at == std::string::npos) continue;
        auto v = json::parse(line.substr(at + key.size()), nullptr, false);
        if (v.is_object() && v.contains("ok")) latest = v["ok"];
      }
      return latest && pred(*latest);
    });
    return ok ? latest : std::nullopt;
  }

  // Clicks the page point (in CSS pixels) of the bar at `bar`.
  void click(const XWindow& bar, const json& at) {
    ASSERT_TRUE(testing::run_xdotool(
        "mousemove " + std::to_string(bar.x + at["x"].get<int>() * kScale) + " " +
        std::to_string(bar.y + at["y"].get<int>() * kScale) + " click 1"));
  }

  std::optional<XWindow> bar_at(const Rect& r) {
    return app_->wait_for_window(kBarTitle, [&](const XWindow& w) {
      return w.x == r.x && w.y == r.y && w.width == r.w && w.height == r.h;
    });
  }

  // Where fill mode puts a window under the bar: from 2 device pixels above its bottom edge to
  // the bottom of the screen, as wide as the bar.
  Rect fill_below(const Rect& bar) const {
    const int top = bar.y + bar.h - 2;
    return {bar.x, top, bar.w, screen_.height - top};
  }

  ScreenSize screen_;
  std::unique_ptr<TestWin> panel_;
  TempHome home_;
  std::unique_ptr<AppProcess> app_;
  Probe probe_;
};

TEST_F(ScaleTwo, TheBarAndItsHintAreTwiceAsLargeAndAnAttachedWindowSitsFlushUnderIt) {
  ASSERT_TRUE(app_->start());
  auto bar = bar_at(kBarOnScreen);
  ASSERT_TRUE(bar) << "the bar is not twice its size in device pixels";
  auto page = wait_page([](const json& p) { return p["width"] == kBarW; });
  ASSERT_TRUE(page) << "the page does not lay out in GTK's units";

  // No window yet: the hint says so, right under the bar and as wide as it.
  auto hint = app_->wait_for_window(
      "등록된 프로그램의 실행 창이 없습니다. (≡ 버튼으로 전체 모드 전환 가능)");
  ASSERT_TRUE(hint);
  EXPECT_EQ(hint->x, bar->x);
  EXPECT_EQ(hint->y, bar->y + bar->height);
  EXPECT_EQ(hint->width, bar->width);
  EXPECT_GT(hint->height, 2 * 16) << "the hint's text is not drawn at twice the size";
  (void)testing::capture_screen(
      "scale2-hint",
      testing::Area{bar->x - 10, bar->y - 10, bar->width + 20, 72 + hint->height + 20});

  TestWin editor({"--title", "notes", "--pos", "300,700", "--size", "500x300"});
  ASSERT_TRUE(editor.ok());
  page = wait_page([](const json& p) { return p["tabs"].size() == 1; });
  ASSERT_TRUE(page);
  click(*bar, (*page)["tabs"][0]["at"]);
  const Rect want = fill_below(kBarOnScreen);
  EXPECT_TRUE(wait_until([&] { return probe_.frame_rect(editor.id()) == want; }, 20s))
      << "placed at " << describe(probe_.frame_rect(editor.id()));
  EXPECT_TRUE(wait_until([&] {
    for (const auto& w : app_->windows())
      if (w.title.starts_with("등록된")) return false;
    return true;
  })) << "the hint stayed with a tab in the strip";
  (void)testing::capture_screen("scale2-attached");
}

TEST_F(ScaleTwo, DockedHalvesAndTheirReservationAreInDevicePixels) {
  ASSERT_TRUE(app_->start());
  auto bar = bar_at(kBarOnScreen);
  ASSERT_TRUE(bar);
  TestWin editor({"--title", "notes", "--pos", "300,700", "--size", "500x300"});
  ASSERT_TRUE(editor.ok());
  auto page = wait_page([](const json& p) { return p["tabs"].size() == 1; });
  ASSERT_TRUE(page);
  click(*bar, (*page)["tabs"][0]["at"]);
  ASSERT_TRUE(
      wait_until([&] { return probe_.frame_rect(editor.id()) == fill_below(kBarOnScreen); }));

  // The left half of the work area under the panel, 72 high; the attached window follows.
  const int half = screen_.width / 2;
  const Rect left{0, kPanel, half, 36 * kScale};
  click(*bar, (*page)["dockL"]);
  bar = bar_at(left);
  ASSERT_TRUE(bar) << "dockL";
  EXPECT_TRUE(wait_until([&] { return probe_.frame_rect(editor.id()) == fill_below(left); }))
      << "after docking at " << describe(probe_.frame_rect(editor.id()));
  const std::string ctrl = std::to_string(bar->id);
  EXPECT_TRUE(wait_until([&] {
    for (const auto& line : app_->log_lines())
      if (line.find("reserve top ctrl=" + ctrl + " ") != std::string::npos)
        return line.find(" thick=72 ") != std::string::npos;
    return false;
  })) << "the strip is not the bar's height in device pixels";

  page = wait_page([](const json& p) { return p["width"] == 480; });
  ASSERT_TRUE(page);
  const Rect right{half, kPanel, screen_.width - half, 36 * kScale};
  click(*bar, (*page)["dockR"]);
  bar = bar_at(right);
  ASSERT_TRUE(bar) << "dockR";
  EXPECT_TRUE(wait_until([&] { return probe_.frame_rect(editor.id()) == fill_below(right); }));

  // A window opened over the whole work area goes below the 72-pixel strip.
  const Rect work{0, kPanel, screen_.width, screen_.height - kPanel};
  TestWin filled({"--title", "filled", "--undecorated", "--pos", "0," + std::to_string(kPanel),
                  "--size", std::to_string(work.w) + "x" + std::to_string(work.h)});
  ASSERT_TRUE(filled.ok());
  const Rect pushed{0, kPanel + 72, work.w, work.h - 72};
  EXPECT_TRUE(wait_until([&] { return probe_.frame_rect(filled.id()) == pushed; }))
      << "pushed to " << describe(probe_.frame_rect(filled.id()));
  (void)testing::capture_screen("scale2-dock-right");
}

}  // namespace
}  // namespace lumbrex::test
