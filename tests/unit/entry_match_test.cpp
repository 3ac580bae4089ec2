#include "platform/entry_match.hpp"

#include <gtest/gtest.h>

namespace lumbrex::platform {
namespace {

TEST(EntryMatch, AnAppIdNamesItsEntryAsItIsThenLowerCased) {
  using Ids = std::vector<std::string>;
  EXPECT_EQ(entry_ids_for("org.gnome.Calculator"),
            (Ids{"org.gnome.Calculator.desktop", "org.gnome.calculator.desktop"}));
  EXPECT_EQ(entry_ids_for("foot"), (Ids{"foot.desktop"}));
  EXPECT_EQ(entry_ids_for("Gedit"), (Ids{"Gedit.desktop", "gedit.desktop"}));
  // Another program's choice: whatever cannot be an entry's name is not looked up.
  for (const char* odd :
       {"", "../../etc/passwd", "a/b", "name with space", ".hidden", "-x", "tab\tid", "\xc3\xa9"})
    EXPECT_TRUE(entry_ids_for(odd).empty()) << odd;
  EXPECT_TRUE(entry_ids_for(std::string(256, 'a')).empty());
}

TEST(EntryMatch, AStartupWmClassNamesItsProgramCaseAside) {
  EXPECT_TRUE(names_class("Gnome-calculator", "gnome-calculator"));
  EXPECT_TRUE(names_class("XTerm", "XTerm"));
  EXPECT_FALSE(names_class("XTerm", "UXTerm"));
  EXPECT_FALSE(names_class("", ""));
}

}  // namespace
}  // namespace lumbrex::platform
