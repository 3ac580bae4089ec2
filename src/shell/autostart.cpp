#include "shell/autostart.hpp"

#include <glib.h>

#include <cstdlib>
#include <system_error>

#include "shell/policy.hpp"
#include "store/atomic_file.hpp"

namespace lumbrex::shell::autostart {
namespace {
std::filesystem::path config_home() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') return xdg;
  if (const char* home = std::getenv("HOME"); home && home[0])
    return std::filesystem::path(home) / ".config";
  return std::filesystem::path(g_get_home_dir()) / ".config";
}

Result<std::string> running_executable() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return fail("cannot find the running executable: " + ec.message());
  return launch_path(exe.string());
}
}  // namespace

std::string launch_path(std::string exe_link) {
  constexpr std::string_view kDeleted = " (deleted)";
  if (exe_link.ends_with(kDeleted)) exe_link.resize(exe_link.size() - kDeleted.size());
  return exe_link;
}

std::filesystem::path entry_path() {
  return config_home() / "autostart" / "com.quendorlabs.lumbrex.desktop";
}

std::string entry_text(const std::string& exe) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.0\n"
         "Name=Lumbrex\n"
         "Comment=Lumbrex startup script\n"
         "Exec=" +
         desktop_exec_arg(exe) +
         "\n"
         "StartupNotify=false\n"
         "Terminal=false\n";
}

bool is_enabled() {
  GKeyFile* file = g_key_file_new();
  bool loaded = g_key_file_load_from_file(file, entry_path().c_str(), G_KEY_FILE_NONE, nullptr);
  bool enabled = false;
  if (loaded) {
    constexpr const char* group = G_KEY_FILE_DESKTOP_GROUP;
    bool hidden = g_key_file_get_boolean(file, group, G_KEY_FILE_DESKTOP_KEY_HIDDEN, nullptr);
    GError* err = nullptr;
    bool gnome_on = g_key_file_get_boolean(file, group, "X-GNOME-Autostart-enabled", &err);
    if (err) {  // absent means on
      gnome_on = true;
      g_error_free(err);
    }
    enabled = !hidden && gnome_on;
  } else {
    std::error_code ec;  // an entry we cannot parse still starts at login on most desktops
    enabled = std::filesystem::is_regular_file(entry_path(), ec);
  }
  g_key_file_free(file);
  return enabled;
}

Status enable() {
  auto exe = running_executable();
  if (!exe) return fail(exe.error());
  auto path = entry_path();
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return fail("cannot create " + path.parent_path().string() + ": " + ec.message());
  auto written = store::write_file_atomic(path, entry_text(*exe));
  if (!written) return fail("cannot write " + path.string() + ": " + written.error());
  return ok();
}

Status disable() {
  std::error_code ec;
  std::filesystem::remove(entry_path(), ec);
  if (ec) return fail("cannot remove " + entry_path().string() + ": " + ec.message());
  return ok();
}

}  // namespace lumbrex::shell::autostart
