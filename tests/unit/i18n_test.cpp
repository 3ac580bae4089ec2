// The native texts through the catalogs the build made (build/locale), as a run in English
// reads them, and as the source texts before and after.
#include "util/i18n.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bar/tab_menu.hpp"

namespace lumbrex {
namespace {

class English : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(dir_ / "en" / "LC_MESSAGES" / "lumbrex.mo")) << dir_;
    // As the program does on a machine without the English locale: C.UTF-8 reads LANGUAGE.
    setenv("LANGUAGE", "en", 1);
    messages_ = std::setlocale(LC_MESSAGES, nullptr);
    std::setlocale(LC_MESSAGES, "C.UTF-8");
    use_catalog(dir_.string(), "en");
  }
  void TearDown() override {
    use_catalog(dir_.string(), "");
    std::setlocale(LC_MESSAGES, messages_.c_str());
    unsetenv("LANGUAGE");
  }
  std::filesystem::path dir_ = std::filesystem::path(LUMBREX_PATH).parent_path() / "locale";
  std::string messages_;
};

TEST_F(English, TextsComeFromTheCatalogWithTheirPlaceholdersInTheirOwnOrder) {
  EXPECT_STREQ(_("종료"), "Quit");
  EXPECT_STREQ(_(bar::kPutBackLabel), "Put Back Where It Was");
  EXPECT_EQ(fill(_("%1$s 설정에 호스트가 없습니다: %2$s"), "ADS_URL", "https://"),
            "The ADS_URL setting has no host: https://");
  EXPECT_EQ(fill(_("저장 실패: %s"), std::string("disk full")), "Could not save: disk full");
  // A text the catalog lacks stays as written.
  EXPECT_STREQ(_("카탈로그에 없는 글"), "카탈로그에 없는 글");
}

TEST(SourceTexts, AreShownAsWrittenWithoutACatalog) {
  EXPECT_STREQ(_("종료"), "종료");
  EXPECT_EQ(fill(_("%1$s 설정에 호스트가 없습니다: %2$s"), "ADS_URL", "https://"),
            "ADS_URL 설정에 호스트가 없습니다: https://");
  EXPECT_STREQ(ngettext_("창 하나", "창 여럿", 2), "창 여럿");
  EXPECT_EQ(catalog_language(), "");
}

}  // namespace
}  // namespace lumbrex
