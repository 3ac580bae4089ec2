#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/kwin/report.hpp"
#include "platform/kwin/script_files.hpp"
#include "platform/kwin/scripts.hpp"
#include "scoped_env.hpp"
#include "temp_home.hpp"

namespace lumbrex::platform::kwin {
namespace {

// Plasma's shape: an XWayland terminal (with an X id), a native window on a scaled output
// (halves), and entries that no window could be: no id, no frame, a frame of text, an id seen
// already.
const char* const kReport = R"({
  "windows": [
    {"id": "{aa}", "x11": 4194316, "caption": "it's \"q\" \\ `);x", "class": "xterm",
     "pid": 4242, "frame": {"x": 10, "y": 20, "w": 484, "h": 316}, "minimized": false,
     "normal": true, "onCurrentDesktop": true, "active": true},
    {"id": "{bb}", "x11": 0, "caption": "Calculator", "class": "gnome-calculator",
     "desktopFile": "org.gnome.Calculator", "pid": 4343,
     "frame": {"x": 100.5, "y": -0.5, "w": 360.75, "h": 600}, "minimized": true,
     "closeable": false},
    {"caption": "no id", "frame": {"x": 0, "y": 0, "w": 10, "h": 10}},
    {"id": "{cc}", "caption": "no frame"},
    {"id": "{dd}", "frame": {"x": "0", "y": 0, "w": 10, "h": 10}},
    {"id": "{aa}", "caption": "again", "frame": {"x": 0, "y": 0, "w": 10, "h": 10}},
    "not an object"
  ],
  "screens": [
    {"frame": {"x": 0, "y": 0, "w": 1280, "h": 800}, "work": {"x": 0, "y": 40, "w": 1280, "h": 760}},
    {"frame": {"x": 1280, "y": 0, "w": 0, "h": 0}, "work": {"x": 0, "y": 0, "w": 0, "h": 0}},
    {"frame": {"x": 1280, "y": 0, "w": 1024, "h": 768}, "work": {"x": 1280, "y": 0, "w": 1024, "h": 768},
     "primary": true}
  ]
})";

TEST(KWinReport, WindowsAndScreensAreDecodedAndBrokenEntriesLeftOut) {
  auto r = decode_report(kReport);
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->windows.size(), 2u);
  const Window& term = r->windows[0];
  EXPECT_EQ(term.uuid, "{aa}");
  EXPECT_EQ(term.x11_id, 4194316u);
  EXPECT_EQ(term.caption, "it's \"q\" \\ `);x");
  EXPECT_EQ(term.pid, 4242u);
  EXPECT_EQ(term.frame, (Rect{10, 20, 484, 316}));
  EXPECT_TRUE(term.active);
  EXPECT_TRUE(term.closeable) << "what the script leaves out is the usual";
  const Window& calc = r->windows[1];
  EXPECT_EQ(calc.x11_id, 0u);
  EXPECT_EQ(calc.desktop_file, "org.gnome.Calculator");
  EXPECT_EQ(calc.frame, (Rect{100, 0, 360, 600})) << "truncated toward zero";
  EXPECT_TRUE(calc.minimized);
  EXPECT_FALSE(calc.closeable);

  ASSERT_EQ(r->screens.size(), 2u) << "a screen of no size is none";
  EXPECT_EQ(r->screens[0].id, 0u);
  EXPECT_EQ(r->screens[0].work_y, 40);
  EXPECT_EQ(r->screens[0].work_h, 760);
  EXPECT_EQ(r->screens[1].id, 2u) << "a screen keeps its index";
  EXPECT_EQ(r->screens[1].x, 1280);
  EXPECT_EQ(r->primary, 2u);
  EXPECT_FALSE(decode_report(R"({"windows": [], "screens": [{"frame": {"x": 0, "y": 0, "w": 9, )"
                             R"("h": 9}, "work": {"x": 0, "y": 0, "w": 9, "h": 9}}]})")
                   ->primary)
      << "Plasma 5.27 names none";
}

TEST(KWinReport, TextThatIsNoReportOrAnswerIsAnError) {
  // A list of windows none of which could be read is no list of none: the last one stands.
  for (const char* bad : {"", "not json", "[]", "{}", R"({"windows": {}})", "{\"windows\": [",
                          R"({"windows": [{"id": "{a}", "frame": "0 0 10 10"}, 7]})"})
    EXPECT_FALSE(decode_report(bad)) << bad;
  EXPECT_TRUE(decode_report(R"({"windows": []})")) << "no screens is still a report";
  for (const char* bad : {"", "{}", R"({"token": -1})", R"({"token": "1"})", "[1]"})
    EXPECT_FALSE(decode_answer(bad)) << bad;
}

TEST(KWinReport, AnswersCarryTheRefusalOrTheFrameReadBack) {
  auto refused = decode_answer(R"({"token": 7, "error": "not-closeable"})");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->token, 7u);
  EXPECT_EQ(refused->error, "not-closeable");
  auto placed = decode_answer(R"({"token": 8, "frame": {"x": 1, "y": 2, "w": 3, "h": 4}})");
  ASSERT_TRUE(placed);
  EXPECT_FALSE(placed->error);
  EXPECT_EQ(placed->frame, (Rect{1, 2, 3, 4}));
}

TEST(KWinReport, TheListsRulesComeInTheirOrder) {
  const Window shown{.uuid = "{x}", .pid = 10, .frame = {0, 0, 300, 200}};
  struct Case {
    const char* what;
    Window w;
    std::optional<Exclusion> reason;
  };
  auto with = [&](auto change) {
    Window w = shown;
    change(w);
    return w;
  };
  const Case cases[] = {
      {"shown", shown, std::nullopt},
      {"another desktop before minimised, as on X11", with([](Window& w) {
         w.minimized = true;
         w.on_current_desktop = false;
       }),
       Exclusion::other_desktop},
      {"minimised", with([](Window& w) { w.minimized = true; }), Exclusion::minimised},
      {"other desktop", with([](Window& w) { w.on_current_desktop = false; }),
       Exclusion::other_desktop},
      {"kept above", with([](Window& w) { w.kept_above_or_below = true; }),
       Exclusion::kept_above_or_below},
      {"not normal", with([](Window& w) { w.normal = false; }), Exclusion::not_normal_type},
      {"too small", with([](Window& w) { w.frame.h = 1; }), Exclusion::too_small},
      {"no owner", with([](Window& w) { w.pid = 0; }), Exclusion::no_owner},
      {"ours", with([](Window& w) { w.pid = 99; }), Exclusion::own_window},
  };
  for (const Case& c : cases) EXPECT_EQ(exclusion(seen_of(1, c.w), 99), c.reason) << c.what;
}

TEST(KWinReport, WaylandWindowsKeepTheirNumberWhileTheyExistAndXWaylandOnesTheirXId) {
  Ids ids;
  const Window x{.uuid = "{x}", .x11_id = 77}, a{.uuid = "{a}"}, b{.uuid = "{b}"};
  EXPECT_EQ(ids.of(x), 77);
  const auto first_a = ids.of(a), first_b = ids.of(b);
  EXPECT_GE(first_a, Ids::kWaylandBase);
  EXPECT_NE(first_a, first_b);
  EXPECT_EQ(ids.of(a), first_a) << "the next report names it the same";
  ids.keep_only({b});
  EXPECT_EQ(ids.of(b), first_b);
  const auto later_a = ids.of(Window{.uuid = "{a}"});
  EXPECT_NE(later_a, first_a) << "a closed window's number is not handed on";
  EXPECT_NE(later_a, first_b);
}

TEST(KWinScripts, OnlyAUniqueBusNameGoesIntoASource) {
  for (Script which : {Script::watch, Script::act}) {
    auto source = script_source(which, ":1.42", 7);
    ASSERT_TRUE(source) << source.error();
    EXPECT_NE(source->find("var service = \":1.42\""), std::string::npos);
    EXPECT_EQ(source->find('@'), std::string::npos) << "a placeholder left";
  }
  EXPECT_NE(script_source(Script::act, ":1.42", 7)->find("\"Take\", \"7\""), std::string::npos)
      << "an operation's script asks for its own work";
  for (const char* bad :
       {"", ":", ":1", ":1.", ":.1", ":1..2", "org.kde.KWin", ":1.2\"+x+\"", ":1.2\n", ":a.b"})
    EXPECT_FALSE(script_source(Script::act, bad)) << bad;
}

}  // namespace
}  // namespace lumbrex::platform::kwin

namespace lumbrex::platform::kwin {
namespace {

// A run's directory outlives its process only when that process never unloaded its watching
// script: the next run unloads the ones of ended processes, and no other.
TEST(KWinScriptFiles, OnlyEndedRunsDirectoriesAreLeftovers) {
  testing::TempHome home;
  testing::ScopedEnv env;
  env.set("XDG_RUNTIME_DIR", home.home().string());
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  ASSERT_GT(ended, 0);
  waitpid(ended, nullptr, 0);
  for (const std::string& name : std::vector<std::string>{
           "lumbrex-kwin-" + std::to_string(ended), "lumbrex-kwin-1" /* init: alive */,
           "lumbrex-kwin-12ab", "lumbrex-kwin-", "other-" + std::to_string(ended)})
    std::filesystem::create_directory(home.home() / name);

  auto files = write_script_files(":1.7");
  ASSERT_TRUE(files) << files.error();
  EXPECT_EQ(files->dir, (home.home() / ("lumbrex-kwin-" + std::to_string(getpid()))).string());
  EXPECT_EQ(std::filesystem::status(files->dir).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  EXPECT_TRUE(std::filesystem::exists(files->watch));
  auto act = write_act_file(*files, ":1.7", 3);
  ASSERT_TRUE(act) << act.error();
  EXPECT_EQ(std::filesystem::path(*act).parent_path(), files->dir);
  remove_act_file(*act);
  EXPECT_FALSE(std::filesystem::exists(*act));
  EXPECT_EQ(ended_runs(), std::vector<pid_t>{ended}) << "our own run is no leftover";
  remove_run_dir(ended);
  EXPECT_TRUE(ended_runs().empty());

  env.set("XDG_RUNTIME_DIR", "");
  EXPECT_FALSE(write_script_files(":1.7")) << "no runtime directory, no script files";
}

}  // namespace
}  // namespace lumbrex::platform::kwin
