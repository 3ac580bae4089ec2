#include "app/command_line.hpp"

#include "config/settings.hpp"
#include "util/i18n.hpp"
#include "util/identity.hpp"

namespace lumbrex::app {
namespace {
// What each setting is for; a setting added later without a line here is still listed.
std::string_view describe(std::string_view name) {
  if (name == config::kUpdateCheckUrl) return N_("update check address (https; empty = off)");
  if (name == config::kUpdateAppId) return N_("application id sent to the update service");
  if (name == config::kSiteUrl) return N_("the maker's site (terms and privacy pages)");
  if (name == config::kTelemetryUrl) return N_("telemetry address (https; empty = off)");
  if (name == config::kAdsUrl) return N_("banner address (https; empty = off)");
  if (name == config::kProductKey) return N_("product key sent with service requests");
  if (name == config::kCaFile) return N_("extra CA bundle to trust for the services");
  return "";
}
}  // namespace

Command parse_command_line(const std::vector<std::string_view>& args) {
  Command out;
  for (auto arg : args) {
    CommandAction asked;
    if (arg == "--help" || arg == "-h") {
      asked = CommandAction::help;
    } else if (arg == "--version") {
      asked = CommandAction::version;
    } else {
      bool option = arg.size() > 1 && arg.front() == '-';
      return {CommandAction::error,
              fill(option ? _("unknown option '%s'") : _("unexpected argument '%s'"),
                   std::string(arg))};
    }
    // The first of --help and --version decides; later ones are still checked above.
    if (out.action == CommandAction::run) out.action = asked;
  }
  return out;
}

std::string version_text() { return std::string(kProductName) + " " + kVersion; }

std::string usage_text() {
  return _(
      "Usage: lumbrex [--help | --version]\n"
      "\n"
      "Without options, starts Lumbrex; when it already runs, brings its bars to the front.\n"
      "\n"
      "Options:\n"
      "  -h, --help     show this help and exit\n"
      "  --version      show the version and exit\n");
}

std::string help_text(const std::string& data_dir, const std::string& config_file) {
  std::string out = usage_text();
  out += fill(_("\nData directory:\n  %s\n"), data_dir);
  out += fill(_("Configuration file (a JSON object of text values):\n  %s\n"), config_file);
  out += _("\nEnvironment (each variable wins over the setting of the same name in the file):\n");
  for (auto name : config::kAllSettings) {
    std::string var = std::string(config::kEnvPrefix) + std::string(name);
    std::string_view what = describe(name);
    if (!what.empty()) what = _(what.data());  // no message id is empty: "" is the catalog's header
    out += "  " + var;
    if (!what.empty())
      out += std::string(var.size() < 26 ? 26 - var.size() : 1, ' ') + std::string(what);
    out += "\n";
  }
  return out;
}

}  // namespace lumbrex::app
