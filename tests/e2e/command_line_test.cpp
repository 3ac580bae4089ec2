// The program's command line as a shell user meets it: answers and exit statuses, with no display
// to open and no files written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app_process.hpp"

namespace lumbrex::test {
namespace {

struct Answer {
  int status = -1;
  std::string out, err;
};

// Runs the program with args, without DISPLAY, in the temporary home.
Answer ask(const TempHome& home, const std::vector<std::string>& args) {
  fs::path out_file = home.home() / "stdout", err_file = home.home() / "stderr";
  pid_t child = ::fork();
  if (child == 0) {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    int out = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, 1);
    ::dup2(err, 2);
    std::vector<char*> argv{const_cast<char*>(LUMBREX_PATH)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(LUMBREX_PATH, argv.data());
    _exit(127);
  }
  Answer a;
  int st = 0;
  if (child > 0 && ::waitpid(child, &st, 0) == child && WIFEXITED(st)) a.status = WEXITSTATUS(st);
  a.out = testing::read_file(out_file);
  a.err = testing::read_file(err_file);
  return a;
}

TEST(CommandLine, AnswersWithoutADisplayAndRefusesWhatItDoesNotKnow) {
  TempHome home;
  const std::string data_dir = home.data_dir().string();

  auto version = ask(home, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "Lumbrex 0.1.80\n");
  EXPECT_EQ(version.err, "");

  auto help = ask(home, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: lumbrex", 0), 0u) << help.out;
  for (const auto& text : {"\n  " + data_dir + "\n", "\n  " + data_dir + "/config.json\n",
                           std::string("LUMBREX_UPDATE_CHECK_URL"), std::string("LUMBREX_CA_FILE")})
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
  EXPECT_FALSE(fs::exists(data_dir)) << "asking for help wrote into the data directory";

  for (const auto& [arg, error] : std::vector<std::pair<std::string, std::string>>{
           {"--bogus", "lumbrex: unknown option '--bogus'\n"},
           {"settings", "lumbrex: unexpected argument 'settings'\n"}}) {
    auto wrong = ask(home, {arg});
    EXPECT_EQ(wrong.status, 2) << arg;
    EXPECT_EQ(wrong.out, "");
    EXPECT_EQ(wrong.err.rfind(error + "Usage: lumbrex", 0), 0u) << wrong.err;
  }
  EXPECT_FALSE(fs::exists(home.log_dir())) << "the command line started the program";
}

}  // namespace
}  // namespace lumbrex::test
