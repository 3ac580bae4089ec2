// Hostile files, pages and displays against the whole program: the user's data stays as it was,
// the bars stay usable, and every way the run ends leaves the right traces.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>

#include "app_process.hpp"
#include "x11_testwin.hpp"

namespace lumbrex::test {
namespace {
namespace fs = std::filesystem;

class Hardening : public ::testing::Test {
 protected:
  void TearDown() override {
    if (HasFailure() && app_) print_run(*app_);
  }
  AppProcess& app() {
    if (!app_) app_ = std::make_unique<AppProcess>(home_);
    return *app_;
  }
  std::string file(const std::string& name) { return home_.read(name).value_or("(missing)"); }
  long count_lines(const std::string& text) {
    auto lines = app().log_lines();
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& l) { return l.find(text) != std::string::npos; });
  }
  void stop() {
    ASSERT_TRUE(app().send_signal(SIGTERM));
    EXPECT_EQ(app().wait_exit(), 0);
  }
  TempHome home_;
  std::unique_ptr<AppProcess> app_;
};

// Reports the labels of the tabs once there are any, and the hint once it names the list file.
const std::string kWatchPage = R"JS(
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  (async () => {
    for (;;) {
      const labels = [...document.querySelectorAll('#tabs .lbl')].map((e) => e.textContent);
      if (labels.length) return report('labels', labels);
      await sleep(50);
    }
  })();
  for (;;) {
    const hint = document.getElementById('hint').textContent;
    if (hint.includes('registered.json')) return report('hint', hint);
    await sleep(50);
  }
)JS";

TEST_F(Hardening, AListWithAByteThatIsNotUtf8IsShownAndNeverOverwritten) {
  const std::string list =
      "[{\"id\":\"l\",\"name\":\"Caf\xe9\",\"match\":\"hardtw\",\"enabled\":true}]";
  home_.write("registered.json", list);
  const fs::path program = home_.home() / "hardtw";
  fs::copy_file(testing::testwin_path(), program);
  testing::TestWin win(program, {"--title", "menu"});
  ASSERT_TRUE(win.ok());

  app().set_eval_script(kWatchPage);
  ASSERT_TRUE(app().start());
  auto labels = app().wait_for_report("labels");
  ASSERT_TRUE(labels);
  EXPECT_NE((*labels)["ok"][0].get<std::string>().find("Caf\uFFFD"), std::string::npos) << *labels;
  stop();
  EXPECT_EQ(file("registered.json"), list);
}

TEST_F(Hardening, AListThatCannotBeReadIsKeptAndTheProblemShown) {
  const std::string list = R"({"id":"x","name":"not in a list"})";
  home_.write("registered.json", list);
  app().set_eval_script(kWatchPage);
  ASSERT_TRUE(app().start());
  auto hint = app().wait_for_report("hint");
  ASSERT_TRUE(hint);
  EXPECT_TRUE(app().wait_for_log(
      "[WARN] registered.json is not a list of programs (not a list); the bars run on their own "
      "copy and the file is kept as it is"));
  EXPECT_TRUE(app().wait_for_log("[WARN] [main] "));
  stop();
  EXPECT_EQ(file("registered.json"), list);
}

TEST_F(Hardening, AnAbsurdSavedSizeGivesABarNotAWallOfWhite) {
  home_.write("window-state.json",
              R"({"main":{"x":10,"y":10,"width":500000000,"height":500000000}})");
  ASSERT_TRUE(app().start());
  auto screen = screen_size();
  ASSERT_TRUE(screen);
  auto bar = app().wait_for_window("Lumbrex", [](const XWindow& w) { return w.height == 36; });
  ASSERT_TRUE(bar);
  EXPECT_LE(bar->width, screen->width);
  EXPECT_LT(bar->y, screen->height);
  EXPECT_TRUE(app().wait_for_log("[WARN] [main] saved geometry 500000000x500000000+10+10"));
  stop();
  auto saved = nlohmann::json::parse(file("window-state.json"));
  EXPECT_EQ(saved["main"]["height"], 36) << saved;
  EXPECT_LE(saved["main"]["width"].get<int>(), screen->width) << saved;
}

// The pages' live web processes, told apart from WebKit's network process by their name and from
// killed ones that are not reaped yet by their state. (After a crash each page may come back in
// a process of its own.)
std::vector<pid_t> web_processes(const AppProcess& app) {
  std::vector<pid_t> out;
  for (pid_t p : app.child_pids()) {
    std::ifstream stat("/proc/" + std::to_string(p) + "/stat");
    std::string line;
    std::getline(stat, line);
    auto open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 2 >= line.size())
      continue;
    std::string name = line.substr(open + 1, close - open - 1);
    if (name.rfind("WebKitWebProces", 0) == 0 && line[close + 2] != 'Z') out.push_back(p);
  }
  return out;
}

TEST_F(Hardening, TheBarComesBackAfterEveryWebProcessCrash) {
  ASSERT_TRUE(app().start());
  ASSERT_TRUE(app().wait_for_log("[main] bar ready"));
  // Five crashes in a row: the fourth is already a crash loop, and still the page comes back.
  for (int crash = 1; crash <= 5; ++crash) {
    SCOPED_TRACE("crash " + std::to_string(crash));
    std::vector<pid_t> web;
    ASSERT_TRUE(wait_until([&] { return !(web = web_processes(app())).empty(); }));
    const long ready = count_lines("[main] bar ready");
    for (pid_t p : web) ASSERT_EQ(::kill(p, SIGKILL), 0);
    ASSERT_TRUE(wait_until([&] { return count_lines("[main] bar ready") > ready; }, 30s));
  }
  EXPECT_EQ(count_lines("[ERROR] [main] web process ended (crash); reloading the page"), 3);
  EXPECT_EQ(count_lines("[ERROR] [main] web process ended (crash); crash loop ("), 2);
  stop();
}

TEST_F(Hardening, AnOverDeepRequestIsRefusedAndAFatalSignalStillLeavesItsLine) {
  app().set_eval_script(R"JS(
    const depth = 200000;
    const text = '{"kind":"invoke","name":"app_version","args":' + '['.repeat(depth) +
                 ']'.repeat(depth) + '}';
    report('deep', await window.webkit.messageHandlers.lumbrex.postMessage(text));
    report('after', await lumbrex.invoke('app_version'));
  )JS");
  ASSERT_TRUE(app().start());
  auto deep = app().wait_for_report("deep");
  ASSERT_TRUE(deep);
  auto reply = nlohmann::json::parse((*deep)["ok"].get<std::string>());
  EXPECT_EQ(reply["error"], "bridge request nested too deeply (the limit is 64 levels)");
  auto after = app().wait_for_report("after");
  ASSERT_TRUE(after);
  EXPECT_EQ((*after)["ok"], "0.1.80");

  // By now WebKit and JavaScriptCore have set up whatever handlers they keep.
  ASSERT_TRUE(app().send_signal(SIGSEGV));
  EXPECT_EQ(app().wait_exit(), 128 + SIGSEGV);
  EXPECT_EQ(count_lines("[PANIC] at signal:11: fatal signal SIGSEGV"), 1);
}

// An X server of the test's own, so that it can be ended under the program.
class PrivateDisplay {
 public:
  PrivateDisplay() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[1], 3);
      int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 2);
      // -noreset: each probe below is the server's only client, and a server that resets when
      // its last client leaves refuses the next probe while it does.
      ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "800x600x24", "-nolisten", "tcp",
               "-noreset", nullptr);
      ::_exit(127);
    }
    ::close(fds[1]);
    char buf[32] = {};
    ssize_t n = ::read(fds[0], buf, sizeof buf - 1);  // Xvfb writes the number once it listens
    ::close(fds[0]);
    if (n > 0) name_ = ":" + std::string(buf, static_cast<std::size_t>(n - (buf[n - 1] == '\n')));
  }
  ~PrivateDisplay() { end(); }
  const std::string& name() const { return name_; }
  void end() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

TEST_F(Hardening, ADisplayThatGoesAwayEndsTheRunWithoutACrashWarning) {
  // A server that said where it listens yet never answers has been seen on a busy machine; a
  // second one is started rather than failing the test on the server's account. The probe runs
  // beside the test because xcb_connect waits for the server's greeting without a limit: ending
  // a server that never greets closes the socket under the probe and frees it.
  auto answers = [](PrivateDisplay& display) {
    auto probe = std::async(std::launch::async, [name = display.name()] {
      return wait_until(
          [&] {
            xcb_connection_t* c = xcb_connect(name.c_str(), nullptr);
            bool up = !xcb_connection_has_error(c);
            xcb_disconnect(c);
            return up;
          },
          20s);
    });
    if (probe.wait_for(30s) == std::future_status::ready) return probe.get();
    display.end();
    return false;
  };
  std::unique_ptr<PrivateDisplay> server;
  for (int attempt = 0; attempt < 3 && !server; ++attempt) {
    server = std::make_unique<PrivateDisplay>();
    if (server->name().empty() || !answers(*server)) server.reset();
  }
  ASSERT_TRUE(server) << "no private X server answered";
  PrivateDisplay& display = *server;
  app().set_env("DISPLAY", display.name());
  ASSERT_TRUE(app().start());
  ASSERT_TRUE(app().wait_for_log("[main] bar ready"));
  ASSERT_TRUE(home_.read("session_active"));

  display.end();
  EXPECT_EQ(app().wait_exit(), 1);
  EXPECT_EQ(count_lines("[WARN] X display connection lost; exiting"), 1);
  EXPECT_FALSE(home_.read("session_active"));
}

TEST_F(Hardening, ADataDirectoryThatCannotHoldFilesIsReportedAndTheBarStillRuns) {
  fs::create_directories(home_.data_home());
  std::ofstream(home_.data_dir()) << "a file where the folder should be";
  ASSERT_TRUE(app().start());
  ASSERT_TRUE(app().wait_for_window("Lumbrex"));
  ASSERT_TRUE(wait_until([&] { return app().output().find("lumbrex: ") != std::string::npos; }));
  EXPECT_NE(app().output().find("lumbrex: the data directory " + home_.data_dir().string() +
                                " cannot hold files (Not a directory): nothing is saved, no log "
                                "is written and crash detection is off"),
            std::string::npos)
      << app().output();
  EXPECT_TRUE(app().running());
}

TEST_F(Hardening, AReadOnlyDataDirectoryIsReported) {
  // A read-only mount of the data directory in a mount namespace of the program's own; as root,
  // file modes alone would not stop a write.
  fs::create_directories(home_.data_dir());
  const fs::path wrapper = home_.home() / "read-only-run";
  std::ofstream(wrapper) << "#!/bin/sh\nexec unshare -m sh -c 'mount --bind -o ro \"$0\" \"$0\" "
                            "|| exit 77; exec \"$1\"' \""
                         << home_.data_dir().string() << "\" \"" << LUMBREX_PATH << "\"\n";
  fs::permissions(wrapper, fs::perms::owner_all);
  ::setenv("LUMBREX_BIN", wrapper.c_str(), 1);
  bool started = app().start();
  ::unsetenv("LUMBREX_BIN");
  ASSERT_TRUE(started);
  ASSERT_TRUE(wait_until(
      [&] { return app().output().find("lumbrex: ") != std::string::npos || !app().running(); },
      20s));
  if (!app().running() && app().wait_exit() == 77) GTEST_SKIP() << "no mount namespaces here";
  EXPECT_NE(app().output().find("cannot hold files (Read-only file system)"), std::string::npos)
      << app().output();
  stop();
}

}  // namespace
}  // namespace lumbrex::test
