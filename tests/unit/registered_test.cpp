#include "store/registered.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "temp_home.hpp"

namespace lumbrex::store {
namespace {

TEST(Registered, TextIsStoredByteForByte) {
  testing::TempHome home;
  EXPECT_EQ(get_registered(), "");  // no file yet
  const std::string cases[] = {
      R"([{"id":"def0","name":"VS Code","match":"Code.exe","enabled":true}])",
      "not json at all {",
      "한글 이름\n줄바꿈",
      "",
  };
  for (const auto& text : cases) {
    ASSERT_TRUE(set_registered(text).ok());
    EXPECT_EQ(get_registered(), text);
    EXPECT_EQ(testing::read_file(home.data_dir() / "registered.json"), text);
  }
}

TEST(Registered, UnreadableContentReadsAsEmpty) {
  testing::TempHome home;
  std::ofstream(home.data_dir() / "registered.json", std::ios::binary) << "\xff\xfe bad utf-8";
  EXPECT_EQ(get_registered(), "");
}

TEST(Registered, UnwritableDirectoryGivesTheSystemsErrorText) {
  testing::TempHome home;
  // A plain file where the data directory should be: nothing can be created inside it.
  std::filesystem::create_directories(home.home() / "share");
  std::ofstream(home.data_dir()) << "in the way";
  auto s = set_registered("[]");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error(), "Not a directory");
  EXPECT_EQ(get_registered(), "");
}

TEST(Registered, AWriteKilledAtAnyPointLeavesOldOrNewContent) {
  testing::TempHome home;
  const std::string old_text(200'000, 'o');
  const std::string new_text(300'000, 'n');
  ASSERT_TRUE(set_registered(old_text).ok());
  std::mt19937 rng(7);
  for (int round = 0; round < 40; ++round) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (;;) {
        (void)set_registered(new_text);
        (void)set_registered(old_text);
      }
    }
    ::usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(rng));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    std::string now = get_registered();
    ASSERT_TRUE(now == old_text || now == new_text) << "round " << round << ": " << now.size();
  }
  // Temporary files of killed writers stay hidden beside the file and never replace it.
  ASSERT_TRUE(set_registered("[]").ok());
  EXPECT_EQ(get_registered(), "[]");
}

}  // namespace
}  // namespace lumbrex::store
