// The script hook of the end-to-end tests exists in test builds only: the program as shipped
// neither contains it nor reacts to its variables.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <iterator>
#include <string>

#include "app_process.hpp"

namespace lumbrex::test {
namespace {

#ifdef LUMBREX_WITHOUT_HOOKS_PATH
std::string contents(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(TestHooks, TheProgramAsShippedIgnoresTheScriptVariables) {
  // Not linked in at all: the variable's name is nowhere in the shipped program.
  EXPECT_NE(contents(LUMBREX_PATH).find("LUMBREX_TEST_EVAL"), std::string::npos);
  EXPECT_EQ(contents(LUMBREX_WITHOUT_HOOKS_PATH).find("LUMBREX_TEST_EVAL"), std::string::npos);

  // The same script in both builds. In the test build it reports before the main page's first
  // load sample is logged (which waits 300 ms into the page's start); that line is the point by
  // which the shipped program would have shown it too.
  const std::string kSample = "[main] system_load ";
  for (const char* binary : {LUMBREX_PATH, LUMBREX_WITHOUT_HOOKS_PATH}) {
    SCOPED_TRACE(binary);
    const bool hooks = std::string(binary) == LUMBREX_PATH;
    TempHome home;
    AppProcess app(home);
    app.set_eval_script("report('ran', true);");
    ::setenv("LUMBREX_BIN", binary, 1);
    bool started = app.start();
    ::unsetenv("LUMBREX_BIN");
    ASSERT_TRUE(started);
    ASSERT_TRUE(app.wait_for_log(kSample));
    long ran = -1, sample = -1, i = 0;
    for (const auto& line : app.log_lines()) {
      if (ran < 0 && line.find("[e2e] ran=") != std::string::npos) ran = i;
      if (sample < 0 && line.find(kSample) != std::string::npos) sample = i;
      ++i;
    }
    if (hooks) {
      EXPECT_GE(ran, 0);
      EXPECT_LT(ran, sample);
    } else {
      EXPECT_EQ(ran, -1);
      for (const auto& line : app.log_lines())
        EXPECT_EQ(line.find("test eval"), std::string::npos) << line;
    }
    ASSERT_TRUE(app.send_signal(SIGTERM));
    EXPECT_EQ(app.wait_exit(), 0);
  }
}
#endif

}  // namespace
}  // namespace lumbrex::test
