#include "store/atomic_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "temp_home.hpp"

namespace lumbrex::store {
namespace {
namespace fs = std::filesystem;

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

TEST(AtomicFile, ANewFileIsReadableByOthersAndAReplacedOneKeepsItsMode) {
  testing::TempHome home;
  fs::create_directories(home.data_dir());
  auto file = home.data_dir() / "state.json";
  ASSERT_TRUE(write_file_atomic(file, "one").ok());
  EXPECT_EQ(mode_of(file), 0644u);

  ::chmod(file.c_str(), 0640);
  ASSERT_TRUE(write_file_atomic(file, "two").ok());
  EXPECT_EQ(mode_of(file), 0640u);
  EXPECT_EQ(testing::read_file(file), "two");
}

TEST(AtomicFile, ALinkKeepsPointingAtItsFileWhichIsReplaced) {
  testing::TempHome home;
  auto elsewhere = home.home() / "dotfiles";
  fs::create_directories(elsewhere);
  auto real = elsewhere / "registered.json";
  std::ofstream(real) << "old";
  auto link = home.data_dir() / "registered.json";
  fs::create_directories(home.data_dir());
  fs::create_symlink("../../../dotfiles/registered.json", link);  // relative, as users make them
  ASSERT_EQ(fs::canonical(link), fs::canonical(real));

  ASSERT_TRUE(write_file_atomic(link, "new").ok());
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
  EXPECT_EQ(testing::read_file(real), "new");

  // A link to a file that does not exist yet creates that file.
  fs::remove(real);
  ASSERT_TRUE(write_file_atomic(link, "fresh").ok());
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
  EXPECT_EQ(testing::read_file(real), "fresh");
}

}  // namespace
}  // namespace lumbrex::store
