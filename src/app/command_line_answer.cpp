#include "app/command_line_answer.hpp"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.hpp"
#include "config/settings.hpp"
#include "logger/paths.hpp"

namespace lumbrex::app {

std::optional<int> answer_command_line(int argc, char** argv) {
  std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
  Command command = parse_command_line(args);
  switch (command.action) {
    case CommandAction::run:
      return std::nullopt;
    case CommandAction::version:
      std::printf("%s\n", version_text().c_str());
      return 0;
    case CommandAction::help: {
      // Only names the paths: asking for help creates no directory.
      auto dir = logger::data_dir_path();
      std::fputs(help_text(dir.string(), (dir / std::string(config::kFileName)).string()).c_str(),
                 stdout);
      return 0;
    }
    case CommandAction::error:
      std::fprintf(stderr, "lumbrex: %s\n%s", command.error.c_str(), usage_text().c_str());
      return kUsageStatus;
  }
  return std::nullopt;
}

}  // namespace lumbrex::app
