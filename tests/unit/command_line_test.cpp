#include "app/command_line.hpp"

#include <gtest/gtest.h>

#include "config/settings.hpp"

namespace lumbrex::app {
namespace {

TEST(CommandLine, OptionsDecideTheActionAndAnythingElseIsAnError) {
  struct Case {
    std::vector<std::string_view> args;
    CommandAction action;
    std::string error;
  };
  for (const auto& c : std::vector<Case>{
           {{}, CommandAction::run, ""},
           {{"--help"}, CommandAction::help, ""},
           {{"-h"}, CommandAction::help, ""},
           {{"--version"}, CommandAction::version, ""},
           {{"--version", "--help"}, CommandAction::version, ""},
           {{"--help", "--version"}, CommandAction::help, ""},
           // A bad argument wins even after a good one: nothing runs on a half-understood line.
           {{"--help", "--bogus"}, CommandAction::error, "unknown option '--bogus'"},
           {{"-v"}, CommandAction::error, "unknown option '-v'"},
           {{"--help=1"}, CommandAction::error, "unknown option '--help=1'"},
           {{"--"}, CommandAction::error, "unknown option '--'"},
           {{"bar"}, CommandAction::error, "unexpected argument 'bar'"},
           {{"-"}, CommandAction::error, "unexpected argument '-'"},
           {{""}, CommandAction::error, "unexpected argument ''"},
       }) {
    std::string joined;
    for (auto a : c.args) joined += std::string(a) + " ";
    SCOPED_TRACE(joined);
    auto got = parse_command_line(c.args);
    EXPECT_EQ(got.action, c.action);
    EXPECT_EQ(got.error, c.error);
    EXPECT_EQ(got.error.find('\n'), std::string::npos);
  }
}

TEST(CommandLine, HelpNamesThePathsAndEveryVariable) {
  EXPECT_EQ(version_text(), "Lumbrex 0.1.80");
  std::string help = help_text("/h/.local/share/com.quendorlabs.lumbrex",
                               "/h/.local/share/com.quendorlabs.lumbrex/config.json");
  EXPECT_EQ(help.rfind(usage_text(), 0), 0u);
  EXPECT_NE(help.find("\n  /h/.local/share/com.quendorlabs.lumbrex\n"), std::string::npos);
  EXPECT_NE(help.find("\n  /h/.local/share/com.quendorlabs.lumbrex/config.json\n"),
            std::string::npos);
  for (auto name : config::kAllSettings)
    EXPECT_NE(help.find("\n  LUMBREX_" + std::string(name) + " "), std::string::npos) << name;
}

}  // namespace
}  // namespace lumbrex::app
