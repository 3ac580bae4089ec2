// The interface in the session's language, as a user of that session meets it: the real
// program started with LANG (and LANGUAGE) as a session sets them, the bar's hint read from its
// window's title, the settings and update windows read from their pages. English where the
// session asks for it or for a language without a catalog; the texts as written in a Korean or
// C session. The English windows are pictured into build/e2e-screens/.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "app_process.hpp"
#include "http_server.hpp"
#include "screen_capture.hpp"

namespace lumbrex::test {
namespace {
using nlohmann::json;
using testing::LoopbackServer;
using testing::Scheme;

// What each page shows once it has settled, and which of its boxes do not hold their text (a
// box whose text is wider or taller than the box is clipped, or runs over its neighbour; one
// that ends its text in an ellipsis, as the diagnosis's window titles do, means to).
const std::string kReportPages = R"JS(
  const until = async (pred) => {
    for (let i = 0; i < 500 && !pred(); i++) await new Promise((r) => setTimeout(r, 20));
  };
  const $ = (id) => document.getElementById(id);
  const text = (sel) => [...document.querySelectorAll(sel)].map((e) => e.textContent.trim());
  const spilled = () => [...document.querySelectorAll('body *')]
    .filter((e) => e.getClientRects().length && getComputedStyle(e).display !== 'inline' &&
                   e.textContent.trim() !== '' &&
                   (e.scrollWidth > e.clientWidth + 1 || e.scrollHeight > e.clientHeight + 1) &&
                   !['auto', 'scroll'].includes(getComputedStyle(e).overflowY) &&
                   getComputedStyle(e).textOverflow !== 'ellipsis')
    .map((e) => `${e.tagName.toLowerCase()}#${e.id}.${e.className}: ${e.textContent.trim().slice(0, 40)}`);
  const label = lumbrex.currentWindow.label;
  if (label === 'main') {
    // The page's first render names the detection mode in the button's title.
    await until(() => !$('mode').title.startsWith('감지 모드 전환'));
    await report('bar', { lang: document.documentElement.lang, gear: $('gear').title,
                          mode: $('mode').title, spilled: spilled() });
  } else if (label === 'settings') {
    await lumbrex.currentWindow.show();
    // The page names start-at-login for Linux, then draws its list.
    await until(() => $('cards').children.length > 0);
    const eachPanel = async () => {
      const panels = {};
      for (const tab of document.querySelectorAll('.stab')) {
        tab.click();
        await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
        panels[tab.dataset.panel] = spilled();
      }
      document.querySelector('.stab').click();
      return panels;
    };
    await report('settings', { title: document.title, tabs: text('.stab'),
                               autostart: $('autostartLabel').textContent,
                               close: $('closeBtn').textContent, spilled: await eachPanel() });
    // Once a test makes the window as small as it goes, the same again.
    await until(() => innerWidth <= 520);
    if (innerWidth <= 520) await report('smallest', { size: [innerWidth, innerHeight], spilled: await eachPanel() });
  } else if (label === 'update') {
    await until(() => $('notes').textContent !== '불러오는 중…' && $('version').textContent !== '');
    await report('update', { title: document.title, heading: text('h1')[0],
                             version: $('version').textContent, later: $('laterBtn').textContent,
                             install: $('installBtn').textContent, spilled: spilled() });
  }
)JS";

struct Shown {
  std::string hint, settings_title, tab_first, autostart, close, update_title, version, install;
};

const Shown kEnglish{"No registered program has a window open. (The ≡ button shows all windows.)",
                     "Lumbrex Settings",
                     "Registered Programs",
                     "Start at login",
                     "Close",
                     "Lumbrex Update",
                     "Installed v0.1.80 → available v0.2.0",
                     "Install Now"};
const Shown kKorean{"등록된 프로그램의 실행 창이 없습니다. (≡ 버튼으로 전체 모드 전환 가능)",
                    "Lumbrex 설정",
                    "등록 프로그램",
                    "로그인 시 자동 실행",
                    "닫기",
                    "Lumbrex 업데이트",
                    "현재 v0.1.80 → 새 버전 v0.2.0",
                    "지금 설치"};

class Language : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window_manager_running()) << "run under scripts/with-display";
    server_.routes().Get(
        "/api/v1/updates/check", [](const httplib::Request&, httplib::Response& res) {
          res.set_content(json{{"update_available", true},
                               {"version", "0.2.0"},
                               {"notes", "notes"},
                               {"mandatory", false},
                               {"download_url", "https://127.0.0.1:1/lumbrex_0.2.0_amd64.deb"},
                               {"sha256", std::string(64, 'a')}}
                              .dump(),
                          "application/json");
        });
    // Nothing of the registered program runs: the bar says so in its hint.
    home_.write("registered.json",
                R"([{"id":"u1","name":"Nothing","match":"no-such-program","enabled":true}])");
  }

  // A run in the session given, with the update offered when asked for.
  std::unique_ptr<AppProcess> start(const std::map<std::string, std::string>& session,
                                    bool offer_update) {
    auto app = std::make_unique<AppProcess>(home_);
    for (const auto& [name, value] : session) app->set_env(name, value);
    app->set_env("LUMBREX_UPDATE_CHECK_URL",
                 offer_update ? server_.base_url() + "/api/v1/updates/check" : "");
    app->set_env("LUMBREX_UPDATE_APP_ID", "lbrx0a1b2c3d4e5f6g7h");
    app->set_env("LUMBREX_CA_FILE", server_.ca_file());
    app->set_eval_script(kReportPages, {"main", "settings", "update"});
    EXPECT_TRUE(app->start());
    return app;
  }

  json reported(AppProcess& app, const std::string& key) {
    auto r = app.wait_for_report(key, 60s);
    EXPECT_TRUE(r) << key << " never reported";
    return r ? (*r)["ok"] : json();
  }

  TempHome home_;
  LoopbackServer server_{Scheme::https};
};

TEST_F(Language, EachSessionSeesItsLanguageInTheBarTheSettingsAndTheUpdateWindow) {
  struct Case {
    std::map<std::string, std::string> session;
    const Shown& shown;
  };
  const Case cases[] = {
      {{{"LANG", "en_US.UTF-8"}}, kEnglish},
      {{{"LANG", "ko_KR.UTF-8"}}, kKorean},
      {{{"LANG", "C.UTF-8"}}, kKorean},
      // A language without a catalog of its own, as the session's first choice.
      {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "de_DE:de"}}, kEnglish},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.session.begin()->second);
    auto app = start(c.session, true);
    EXPECT_TRUE(app->wait_for_window(c.shown.hint)) << "no hint " << c.shown.hint;
    const json bar = reported(*app, "bar");
    EXPECT_EQ(bar["lang"], &c.shown == &kEnglish ? "en" : "ko");
    const json settings = reported(*app, "settings");
    EXPECT_EQ(settings["title"], c.shown.settings_title);
    EXPECT_EQ(settings["tabs"][0], c.shown.tab_first);
    EXPECT_EQ(settings["autostart"], c.shown.autostart);
    EXPECT_EQ(settings["close"], c.shown.close);
    EXPECT_TRUE(app->wait_for_window(c.shown.settings_title));
    const json update = reported(*app, "update");
    EXPECT_EQ(update["version"], c.shown.version);
    EXPECT_EQ(update["install"], c.shown.install);
    EXPECT_TRUE(app->wait_for_window(c.shown.update_title));
    EXPECT_TRUE(app->send_signal(SIGTERM));
    EXPECT_EQ(app->wait_exit(20s), 0);
    if (HasFailure()) print_run(*app);
  }
}

TEST_F(Language, EnglishFitsTheBarTheSettingsAndTheUpdateWindowAndNamesAFailure) {
  // A registered.json the bar cannot read: the failure's hint, under a bar of 900×36.
  home_.write("registered.json", "not json");
  auto app = start({{"LANG", "en_US.UTF-8"}}, false);
  const std::string failure =
      "Cannot read registered.json; running with the default list: invalid JSON";
  auto hint = app->wait_for_window(failure);
  ASSERT_TRUE(hint) << "no hint " << failure;
  const json bar = reported(*app, "bar");
  EXPECT_EQ(bar["gear"], "Settings");
  EXPECT_EQ(bar["spilled"], json::array());
  const json settings = reported(*app, "settings");
  for (const auto& [panel, spilled] : settings["spilled"].items())
    EXPECT_EQ(spilled, json::array()) << panel;
  // The settings window at its smallest.
  auto settings_win = app->wait_for_window("Lumbrex Settings");
  ASSERT_TRUE(settings_win);
  testing::run_xdotool("windowsize " + std::to_string(settings_win->id) + " 300 300");
  const json smallest = reported(*app, "smallest");
  EXPECT_EQ(smallest["size"], json::array({520, 420}));
  for (const auto& [panel, spilled] : smallest["spilled"].items())
    EXPECT_EQ(spilled, json::array()) << panel;
  auto main_bar = app->wait_for_window("Lumbrex");
  ASSERT_TRUE(main_bar);
  EXPECT_EQ(main_bar->width, 900);
  EXPECT_EQ(main_bar->height, 36);
  testing::capture_screen("english-bar", testing::Area{main_bar->x, main_bar->y, main_bar->width,
                                                       hint->y + hint->height - main_bar->y});
  EXPECT_TRUE(app->send_signal(SIGTERM));
  EXPECT_EQ(app->wait_exit(20s), 0);

  // The update window above the rest, then the settings window once the update window and the
  // bar are out of its way, with two programs registered.
  home_.write("registered.json",
              R"([{"id":"u1","name":"Text Editor","match":"gedit","enabled":true},)"
              R"({"id":"u2","name":"Terminal","match":"xterm","enabled":true}])");
  app = start({{"LANG", "en_US.UTF-8"}}, true);
  reported(*app, "settings");
  const json update = reported(*app, "update");
  EXPECT_EQ(update["heading"], "A New Version Is Available");
  EXPECT_EQ(update["later"], "Later");
  EXPECT_EQ(update["spilled"], json::array());
  auto gone = [&](const std::string& title) {
    return wait_until(
        [&] {
          for (const auto& w : app->windows())
            if (w.title == title) return false;
          return true;
        },
        20s);
  };
  if (auto win = app->wait_for_window("Lumbrex Update")) {
    testing::capture_screen("english-update",
                            testing::Area{win->x, win->y, win->width, win->height});
    app->request_close(win->id);
    EXPECT_TRUE(gone("Lumbrex Update"));
  }
  auto win = app->wait_for_window("Lumbrex Settings");
  auto strip = app->wait_for_window("Lumbrex");
  if (win && strip) {
    testing::run_xdotool("windowmove " + std::to_string(strip->id) + " " + std::to_string(win->x) +
                         " " + std::to_string(win->y + win->height + 40));
    app->wait_for_window("Lumbrex", [&](const XWindow& b) { return b.y > win->y + win->height; });
    testing::capture_screen("english-settings",
                            testing::Area{win->x, win->y, win->width, win->height});
  }
  EXPECT_TRUE(app->send_signal(SIGTERM));
  EXPECT_EQ(app->wait_exit(20s), 0);
  if (HasFailure()) print_run(*app);
}

}  // namespace
}  // namespace lumbrex::test
