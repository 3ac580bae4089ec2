#include "store/registered.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>

#include "temp_home.hpp"

namespace lumbrex::store {
namespace {

TEST(Registered, TextIsStoredByteForByte) {
  testing::TempHome home;
  EXPECT_EQ(*get_registered(), "");  // no file yet
  const std::string cases[] = {
      R"([{"id":"def0","name":"VS Code","match":"Code.exe","enabled":true}])",
      "not json at all {",
      "한글 이름\n줄바꿈",
      "",
  };
  for (const auto& text : cases) {
    ASSERT_TRUE(set_registered(text).ok());
    EXPECT_EQ(*get_registered(), text);
    EXPECT_EQ(testing::read_file(home.data_dir() / "registered.json"), text);
  }
}

TEST(Registered, AnExistingFileIsNeverReportedAsMissing) {
  testing::TempHome home;
  auto file = home.data_dir() / "registered.json";
  // One byte that is not UTF-8 in a user's list: the list must still reach the pages.
  home.write(file, "[{\"id\":\"l\",\"name\":\"Caf\xe9\",\"match\":\"xlogo\",\"enabled\":true}]");
  auto text = get_registered();
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, "[{\"id\":\"l\",\"name\":\"Caf\uFFFD\",\"match\":\"xlogo\",\"enabled\":true}]");
  EXPECT_FALSE(registered_problem(*text));

  // Something there that cannot be read is an error, not an absent file.
  std::filesystem::remove(file);
  std::filesystem::create_directory(file);
  auto unreadable = get_registered();
  ASSERT_FALSE(unreadable.ok());
  EXPECT_EQ(unreadable.error(), "registered.json을 읽을 수 없습니다: Is a directory");
}

TEST(Registered, ProblemsThatKeepTextFromServingAsTheList) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"", std::nullopt},
      {"[]", std::nullopt},
      {R"([{"id":"a"}, 3])", std::nullopt},  // the pages skip records they cannot use
      {"[{", "not JSON"},
      {"\xef\xbf\xbd", "not JSON"},
      {R"({"id":"a"})", "not a list"},
      {"42", "not a list"},
  };
  for (const auto& [text, problem] : cases) EXPECT_EQ(registered_problem(text), problem) << text;
}

TEST(Registered, AListOverOneMebibyteIsRefusedAndTheFileKept) {
  testing::TempHome home;
  ASSERT_TRUE(set_registered("[]").ok());
  auto refused = set_registered(std::string(kMaxRegisteredBytes + 1, ' '));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "registered list too large: 1048577 bytes (the limit is 1048576)");
  EXPECT_EQ(*get_registered(), "[]");
  EXPECT_TRUE(set_registered(std::string(kMaxRegisteredBytes, ' ')).ok());
}

TEST(Registered, UnwritableDirectoryGivesTheSystemsErrorText) {
  testing::TempHome home;
  // A plain file where the data directory should be: nothing can be created inside it.
  std::filesystem::create_directories(home.home() / "share");
  std::ofstream(home.data_dir()) << "in the way";
  auto s = set_registered("[]");
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error(), "Not a directory");
  EXPECT_EQ(*get_registered(), "");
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
    std::string now = *get_registered();
    ASSERT_TRUE(now == old_text || now == new_text) << "round " << round << ": " << now.size();
  }
  // Temporary files of killed writers stay hidden beside the file and never replace it.
  ASSERT_TRUE(set_registered("[]").ok());
  EXPECT_EQ(*get_registered(), "[]");
}

}  // namespace
}  // namespace lumbrex::store
