#include "app/language.hpp"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "runtime/child_env.hpp"
#include "util/i18n.hpp"
#include "util/language.hpp"

namespace lumbrex::app {
namespace {
namespace fs = std::filesystem;

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The catalogs beside a program run from its build folder, else where the package puts them
// (relative to the program, so that an unpacked package finds its own).
fs::path locale_dir() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path built = exe.parent_path() / "locale";
    if (fs::is_directory(built, ec)) return built;
    const fs::path installed = exe.parent_path().parent_path() / "share" / "locale";
    if (fs::is_directory(installed, ec)) return installed;
  }
  return "/usr/share/locale";
}

bool is_c(const char* locale) {
  const std::string name = locale ? locale : "C";
  return name == "C" || name == "POSIX";
}
}  // namespace

void use_session_language() {
  // The rest of the locale is GTK's to set, as it always has.
  std::setlocale(LC_MESSAGES, "");
  const fs::path dir = locale_dir();
  const LocaleEnv session{.language = env("LANGUAGE"),
                          .lc_all = env("LC_ALL"),
                          .lc_messages = env("LC_MESSAGES"),
                          .lang = env("LANG")};
  const std::string catalog = choose_catalog(session, [&](const std::string& name) {
    std::error_code ec;
    return fs::is_regular_file(dir / name / "LC_MESSAGES" / (std::string(kTextDomain) + ".mo"), ec);
  });
  if (catalog.empty()) return;
  // gettext takes the catalog from LANGUAGE; the programs we start keep the user's own.
  runtime::replace_own_env("LANGUAGE", catalog.c_str());
  // A session whose locale is not generated here is left in C, where gettext reads no
  // LANGUAGE: C.UTF-8 is always there and translates nothing by itself.
  if (is_c(std::setlocale(LC_MESSAGES, nullptr))) std::setlocale(LC_MESSAGES, "C.UTF-8");
  use_catalog(dir.string(), catalog);
}

}  // namespace lumbrex::app
