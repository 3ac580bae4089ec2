#include "util/language.hpp"

#include <gtest/gtest.h>

#include <set>

namespace lumbrex {
namespace {

TEST(Language, ChoosesTheCatalogAsGettextReadsTheSession) {
  const std::set<std::string> installed = {"en", "de", "pt_BR", "sr@latin"};
  const auto has = [&](const std::string& name) { return installed.count(name) > 0; };
  struct Case {
    const char* what;
    LocaleEnv env;
    std::string catalog;
  };
  const Case cases[] = {
      {"nothing set is C", {}, ""},
      {"C", {.lang = "C"}, ""},
      {"C.UTF-8", {.lang = "C.UTF-8"}, ""},
      {"POSIX", {.lang = "POSIX"}, ""},
      {"C ignores LANGUAGE", {.language = "de", .lang = "C.UTF-8"}, ""},
      {"Korean shows the sources", {.lang = "ko_KR.UTF-8"}, ""},
      {"English", {.lang = "en_US.UTF-8"}, "en"},
      {"British English has none of its own", {.lang = "en_GB.UTF-8"}, "en"},
      {"a language with a catalog", {.lang = "de_DE.UTF-8"}, "de"},
      {"its country's catalog first", {.lang = "pt_BR.UTF-8"}, "pt_BR"},
      {"a variant's catalog", {.lang = "sr_RS.UTF-8@latin"}, "sr@latin"},
      {"a language without a catalog is English", {.lang = "fr_FR.UTF-8"}, "en"},
      {"LC_MESSAGES wins over LANG", {.lc_messages = "de_DE.UTF-8", .lang = "ko_KR.UTF-8"}, "de"},
      {"LC_ALL wins over LC_MESSAGES", {.lc_all = "ko_KR.UTF-8", .lc_messages = "de_DE.UTF-8"}, ""},
      {"LC_ALL=C wins over LANG", {.lc_all = "C", .lang = "de_DE.UTF-8"}, ""},
      {"LANGUAGE wins over the locale", {.language = "de", .lang = "en_US.UTF-8"}, "de"},
      {"LANGUAGE's first with a catalog", {.language = "fr:de:en", .lang = "fr_FR.UTF-8"}, "de"},
      {"Korean before a catalog in LANGUAGE", {.language = "ko:de", .lang = "de_DE.UTF-8"}, ""},
      {"empty items in LANGUAGE", {.language = "::fr_FR", .lang = "fr_FR.UTF-8"}, "en"},
  };
  for (const auto& c : cases) EXPECT_EQ(choose_catalog(c.env, has), c.catalog) << c.what;
}

TEST(Language, ShowsTheSourcesWithoutAnEnglishCatalog) {
  const auto none = [](const std::string&) { return false; };
  EXPECT_EQ(choose_catalog({.lang = "de_DE.UTF-8"}, none), "");
  const auto korean = [](const std::string& n) { return n == "ko"; };
  EXPECT_EQ(choose_catalog({.lang = "ko_KR.UTF-8"}, korean), "ko");
}

}  // namespace
}  // namespace lumbrex
