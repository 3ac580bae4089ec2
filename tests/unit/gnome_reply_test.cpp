// The GNOME Shell extension's replies read into records, the list's rules on them, the texts of
// its errors, and the extension's 45+ variant made from the shipped files.
#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/gnome/enable.hpp"
#include "platform/gnome/reply.hpp"

namespace lumbrex::platform::gnome {
namespace {

struct Parsed {
  explicit Parsed(const char* text)
      : v(g_variant_ref_sink(g_variant_parse(nullptr, text, nullptr, nullptr, nullptr))) {}
  ~Parsed() { g_variant_unref(v); }
  GVariant* v;
};

constexpr const char* kXterm =
    "{'id': <uint64 2663092864>, 'title': <'legacy'>, 'wm_class': <'XTerm'>, "
    "'app_id': <''>, 'sandboxed_app_id': <''>, 'pid': <4242>, 'x': <0>, 'y': <32>, "
    "'width': <484>, 'height': <353>, 'minimized': <false>, 'on_active_workspace': <true>, "
    "'on_all_workspaces': <false>, 'window_type': <'normal'>, 'xwayland': <true>, "
    "'xid': <uint32 2097164>}";

TEST(GnomeReply, WindowRecordsAreReadAndBrokenOnesLeftOut) {
  const std::string list = std::string("([") + kXterm +
                           ", {'title': <'no id'>, 'x': <0>, 'y': <0>, 'width': <9>, 'height': <9>}"
                           ", {'id': <uint64 7>, 'title': <'no frame'>}"
                           ", {'id': <uint64 8>, 'x': <1>, 'y': <2>, 'width': <3>, 'height': <4>, "
                           "'sandboxed_app_id': <'org.example.App'>, 'pid': <-1>, "
                           "'kept_below': <true>}"
                           ", {'id': <uint64 18446744073709551615>, 'x': <1>, 'y': <2>, "
                           "'width': <3>, 'height': <4>}],)";
  Parsed reply(list.c_str());
  auto got = windows_from(reply.v);
  ASSERT_TRUE(got) << got.error();
  ASSERT_EQ(got->size(), 2u);
  const ShellWindow& x = (*got)[0];
  // The shell's ids and X ids stay apart: an X id never names one of the shell's windows.
  EXPECT_EQ(shell_id_of(x.id), 2663092864u);
  EXPECT_GT(x.id, std::int64_t{UINT32_MAX});
  EXPECT_FALSE(shell_id_of(x.xid));
  EXPECT_FALSE(shell_id_of(2663092864));
  EXPECT_EQ(x.title, "legacy");
  EXPECT_EQ(x.wm_class, "XTerm");
  EXPECT_EQ(x.pid, 4242u);
  EXPECT_EQ(x.frame, (Rect{0, 32, 484, 353}));
  EXPECT_TRUE(x.on_active_workspace);
  EXPECT_TRUE(x.xwayland);
  EXPECT_EQ(x.xid, 2097164u);
  EXPECT_FALSE(x.kept_above_or_below);
  const ShellWindow& bare = (*got)[1];
  EXPECT_TRUE(bare.kept_above_or_below) << "kept below";
  EXPECT_EQ(bare.app_id, "org.example.App") << "the sandbox's id stands in";
  EXPECT_EQ(bare.pid, 0u) << "an unknown pid is none";
  EXPECT_FALSE(bare.on_active_workspace);

  Parsed wrong("('not a list',)");
  EXPECT_FALSE(windows_from(wrong.v));
  EXPECT_FALSE(windows_from(nullptr));
}

TEST(GnomeReply, TheListsRulesFirstFailedFirst) {
  Parsed dict(kXterm);
  auto base = window_from(dict.v);
  ASSERT_TRUE(base);
  struct Case {
    const char* what;
    void (*change)(ShellWindow&);
    std::optional<Exclusion> reason;
  };
  const Case cases[] = {
      {"ordinary", [](ShellWindow&) {}, std::nullopt},
      {"a dialog", [](ShellWindow& w) { w.window_type = "dialog"; }, std::nullopt},
      {"another workspace before minimised, as on X11",
       [](ShellWindow& w) {
         w.minimized = true;
         w.on_active_workspace = false;
       },
       Exclusion::other_desktop},
      {"minimised", [](ShellWindow& w) { w.minimized = true; }, Exclusion::minimised},
      {"elsewhere", [](ShellWindow& w) { w.on_active_workspace = false; },
       Exclusion::other_desktop},
      {"kept above, a dock too",
       [](ShellWindow& w) {
         w.kept_above_or_below = true;
         w.window_type = "dock";
       },
       Exclusion::kept_above_or_below},
      {"a dock", [](ShellWindow& w) { w.window_type = "dock"; }, Exclusion::not_normal_type},
      {"a sliver", [](ShellWindow& w) { w.frame.h = 1; }, Exclusion::too_small},
      {"no owner", [](ShellWindow& w) { w.pid = 0; }, Exclusion::no_owner},
      {"our own", [](ShellWindow& w) { w.pid = 99; }, Exclusion::own_window},
  };
  for (const Case& c : cases) {
    ShellWindow w = *base;
    c.change(w);
    EXPECT_EQ(exclusion(seen_of(w), 99), c.reason) << c.what;
  }
}

TEST(GnomeReply, MonitorsComePrimaryFirstWithTheirWorkAreas) {
  Parsed reply(
      "([{'index': <0>, 'primary': <false>, 'x': <0>, 'y': <0>, 'width': <1920>, "
      "'height': <1080>, 'work_x': <0>, 'work_y': <0>, 'work_width': <1920>, 'work_height': "
      "<1080>},"
      " {'index': <1>, 'primary': <true>, 'x': <1920>, 'y': <0>, 'width': <1280>, "
      "'height': <800>, 'work_x': <1920>, 'work_y': <32>, 'work_width': <1280>, "
      "'work_height': <768>},"
      " {'index': <2>, 'x': <0>, 'y': <0>, 'width': <0>, 'height': <0>, 'work_x': <0>, "
      "'work_y': <0>, 'work_width': <0>, 'work_height': <0>}],)");
  auto got = screens_from(reply.v);
  ASSERT_TRUE(got);
  ASSERT_EQ(got->size(), 2u) << "an empty monitor is none";
  EXPECT_EQ((*got)[0].id, 1u);
  EXPECT_EQ((*got)[0].work_y, 32);
  EXPECT_EQ((*got)[0].work_h, 768);
  EXPECT_EQ((*got)[1].id, 0u);
}

TEST(GnomeReply, ErrorsAreSaidInThePagesWords) {
  EXPECT_EQ(
      refusal_text("io.github.lumbrex.Shell.Error.NoSuchWindow", "no window with id 7", "gone"),
      "gone");
  EXPECT_EQ(refusal_text("io.github.lumbrex.Shell.Error.Refused",
                         "the shell does not let this window be moved", "gone"),
            "대상 창을 제어할 수 없습니다: the shell does not let this window be moved");
  EXPECT_EQ(refusal_text("", "Timeout was reached", "gone"),
            "대상 창을 제어할 수 없습니다: Timeout was reached");
  // A close that was not carried out: the window, or the extension that knows it, is not there,
  // or it stayed open.
  struct Case {
    const char* error_name;
    bool away;
    const char* text;
  };
  const Case closes[] = {
      {"io.github.lumbrex.Shell.Error.NoSuchWindow", false, "대상 창을 찾을 수 없습니다"},
      {"", true, "대상 창을 찾을 수 없습니다"},
      {"org.freedesktop.DBus.Error.UnknownMethod", true, "대상 창을 찾을 수 없습니다"},
      {"io.github.lumbrex.Shell.Error.Refused", false, "창을 닫지 못했습니다"},
      {"", false, "창을 닫지 못했습니다"},
  };
  for (const Case& c : closes)
    EXPECT_EQ(close_refusal_text(c.error_name, c.away), c.text) << c.error_name << " " << c.away;
}

TEST(GnomeExtension, TheModuleVariantGoesToShellsFrom45) {
  for (const auto& [version, modules] :
       std::initializer_list<std::pair<const char*, bool>>{{"43.9", false},
                                                           {"44.10", false},
                                                           {"45.0", true},
                                                           {"46.beta", true},
                                                           {"47", true},
                                                           {"", false},
                                                           {"unknown", false}})
    EXPECT_EQ(takes_modules(version), modules) << version;
}

// Every shell gets the variant it loads, from the copy the program carries: the legacy entry
// up to 44 (a build tree has no package to fall back on), the ES module from 45.
TEST(GnomeExtension, TheVariantForTheShellIsInstalledOnce) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(testing::TempDir()) / "gnome-variant";
  fs::remove_all(dir);
  const auto read = [](const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const ExtensionFiles files{"{}", "var LumbrexShell = class {};\n", "// the 43-44 entry",
                             "import {LumbrexShell} from './core.js';"};
  struct Case {
    const char* version;
    std::string entry, core;
  };
  for (const Case& c :
       {Case{"43.9", files.legacy_entry, files.core}, Case{"44.1", files.legacy_entry, files.core},
        Case{"46.2", files.module_entry, module_core(files.core)}}) {
    const fs::path user = dir / c.version / kUuid;
    auto first = install_variant(files, c.version, user);
    ASSERT_TRUE(first) << first.error();
    EXPECT_TRUE(*first) << c.version;
    EXPECT_EQ(read(user / "extension.js"), c.entry) << c.version;
    EXPECT_EQ(read(user / "core.js"), c.core) << c.version;
    EXPECT_EQ(read(user / "metadata.json"), "{}");
    auto second = install_variant(files, c.version, user);
    ASSERT_TRUE(second);
    EXPECT_FALSE(*second) << "the same files are left alone";
  }
  EXPECT_NE(module_core(files.core).find("export {LumbrexShell};"), std::string::npos);
  fs::remove_all(dir);
}

// The copy the program carries names every shell its entries support, up to the newest, and
// speaks the interface version this side expects.
TEST(GnomeExtension, TheCarriedCopyNamesEveryShellAndOurInterfaceVersion) {
  auto files = carried_extension();
  ASSERT_TRUE(files) << files.error();
  for (int v = 43; v <= 49; ++v)
    EXPECT_NE(files->metadata.find('"' + std::to_string(v) + '"'), std::string::npos) << v;
  EXPECT_NE(files->core.find("var INTERFACE_VERSION = " + std::to_string(kInterfaceVersion) + ";"),
            std::string::npos);
  EXPECT_NE(files->module_entry.find("import {LumbrexShell} from './core.js';"), std::string::npos);
  EXPECT_NE(files->legacy_entry.find("imports.misc.extensionUtils"), std::string::npos);
}

TEST(GnomeExtension, WhyTheShellDoesNotRunItIsToldApart) {
  EXPECT_EQ(trouble_of(kAwaitsLogin), Trouble::awaits_login);
  EXPECT_EQ(trouble_of(std::string(kOutOfDate) + " (GNOME Shell 50.1)"), Trouble::out_of_date);
  EXPECT_EQ(trouble_of(std::string(kLoadFailed) + ": SyntaxError"), Trouble::load_failed);
  EXPECT_FALSE(trouble_of("GNOME Shell refused to enable the extension: no"));
}

}  // namespace
}  // namespace lumbrex::platform::gnome
