#include "platform/gnome/enable.hpp"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>
#include <thread>

#include "logger/log.hpp"
#include "platform/gnome/bus.hpp"
#include "store/atomic_file.hpp"

extern "C" GResource* lumbrex_gnome_extension_get_resource(void);

namespace lumbrex::platform::gnome {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A shell that finds the extension where it looked at login loads it at once when enabled.
constexpr auto kLoadWait = 3s;
// GNOME Shell's ExtensionState (DISABLED is called INACTIVE from 46 on).
constexpr double kStateDisabled = 2, kStateError = 3, kStateOutOfDate = 4;

Variant shell_call(GDBusConnection* c, const char* path, const char* iface, const char* method,
                   GVariant* args, const char* reply_type, std::string* error_text = nullptr) {
  GError* error = nullptr;
  GVariant* v = g_dbus_connection_call_sync(c, "org.gnome.Shell", path, iface, method, args,
                                            G_VARIANT_TYPE(reply_type), G_DBUS_CALL_FLAGS_NONE,
                                            5000, nullptr, &error);
  if (!v) {
    if (error_text) *error_text = error->message;
    g_error_free(error);
  }
  return Variant(v);
}

std::string shell_version(GDBusConnection* c) {
  Variant v =
      shell_call(c, "/org/gnome/Shell", "org.freedesktop.DBus.Properties", "Get",
                 g_variant_new("(ss)", "org.gnome.Shell.Extensions", "ShellVersion"), "(v)");
  if (!v) return "";
  GVariant* inner = nullptr;
  g_variant_get(v.get(), "(v)", &inner);
  std::string out;
  if (g_variant_is_of_type(inner, G_VARIANT_TYPE_STRING))
    out = g_variant_get_string(inner, nullptr);
  g_variant_unref(inner);
  return out;
}

struct ExtensionInfo {
  bool found = false;
  double state = 0;
  std::string error;
};

ExtensionInfo extension_info(GDBusConnection* c) {
  ExtensionInfo info;
  Variant v = shell_call(c, "/org/gnome/Shell", "org.gnome.Shell.Extensions", "GetExtensionInfo",
                         g_variant_new("(s)", kUuid), "(a{sv})");
  if (!v) return info;
  GVariant* dict = g_variant_get_child_value(v.get(), 0);
  info.found = g_variant_lookup(dict, "state", "d", &info.state);
  const char* error = nullptr;
  if (g_variant_lookup(dict, "error", "&s", &error) && error) info.error = error;
  g_variant_unref(dict);
  return info;
}

// The shell enables only the extensions it found at login; one installed since is enabled in
// its settings, which it reads at the next.
Status enable_in_settings() {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  GSettingsSchema* schema =
      source ? g_settings_schema_source_lookup(source, "org.gnome.shell", TRUE) : nullptr;
  if (!schema || !g_settings_schema_has_key(schema, "enabled-extensions")) {
    if (schema) g_settings_schema_unref(schema);
    return fail("GNOME Shell's settings schema org.gnome.shell is not installed");
  }
  GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
  g_settings_schema_unref(schema);
  gchar** list = g_settings_get_strv(settings, "enabled-extensions");
  bool there = g_strv_contains(list, kUuid);
  bool written = there;
  if (!there) {
    GStrvBuilder* b = g_strv_builder_new();
    g_strv_builder_addv(b, const_cast<const char**>(list));
    g_strv_builder_add(b, kUuid);
    gchar** more = g_strv_builder_end(b);
    g_strv_builder_unref(b);
    written = g_settings_set_strv(settings, "enabled-extensions", more);
    g_strfreev(more);
    g_settings_sync();
  }
  g_strfreev(list);
  g_object_unref(settings);
  if (!written) return fail("org.gnome.shell enabled-extensions is not writable");
  return ok();
}

Result<std::string> read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return fail("cannot read " + p.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

Result<std::string> carried(const char* name) {
  const std::string path = std::string("/io/github/lumbrex/gnome-shell/") + kUuid + "/" + name;
  GBytes* bytes = g_resource_lookup_data(lumbrex_gnome_extension_get_resource(), path.c_str(),
                                         G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (!bytes) return fail("the program carries no " + path);
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string text(data, size);
  g_bytes_unref(bytes);
  return text;
}

bool wait_for_name(GDBusConnection* c) {
  const auto deadline = std::chrono::steady_clock::now() + kLoadWait;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!shell_serving(c).empty()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

// Why the shell does not run an extension it has, in the state it reports; none while it may
// still load it.
std::optional<std::string> refusal(const ExtensionInfo& info, const std::string& version) {
  if (!info.found) return std::nullopt;
  if (info.state == kStateOutOfDate)
    return std::string(kOutOfDate) + " (GNOME Shell " + version + ")";
  if (info.state == kStateError) return std::string(kLoadFailed) + ": " + info.error;
  return std::nullopt;
}

}  // namespace

bool takes_modules(const std::string& shell_version) {
  char* end = nullptr;
  const long major = std::strtol(shell_version.c_str(), &end, 10);
  return end != shell_version.c_str() && major >= 45;
}

std::string module_core(const std::string& core_source) {
  return core_source + "\nexport {LumbrexShell};\n";
}

std::optional<Trouble> trouble_of(const std::string& why) {
  if (why == kAwaitsLogin) return Trouble::awaits_login;
  if (why.starts_with(kOutOfDate)) return Trouble::out_of_date;
  if (why.starts_with(kLoadFailed)) return Trouble::load_failed;
  return std::nullopt;
}

Result<ExtensionFiles> carried_extension() {
  auto metadata = carried("metadata.json");
  auto core = carried("core.js");
  auto legacy = carried("extension.js");
  auto module = carried("esm/extension.js");
  for (const auto* r : {&metadata, &core, &legacy, &module})
    if (!*r) return fail(r->error());
  return ExtensionFiles{*metadata, *core, *legacy, *module};
}

std::vector<std::pair<std::string, std::string>> variant_for(const ExtensionFiles& files,
                                                             const std::string& shell_version) {
  if (takes_modules(shell_version))
    return {{"metadata.json", files.metadata},
            {"core.js", module_core(files.core)},
            {"extension.js", files.module_entry}};
  return {{"metadata.json", files.metadata},
          {"core.js", files.core},
          {"extension.js", files.legacy_entry}};
}

Result<bool> install_variant(const ExtensionFiles& files, const std::string& shell_version,
                             const fs::path& to) {
  std::error_code ec;
  fs::create_directories(to, ec);
  if (ec) return fail("cannot create " + to.string() + ": " + ec.message());
  bool changed = false;
  for (const auto& [name, text] : variant_for(files, shell_version)) {
    auto now = read_text(to / name);
    if (now && *now == text) continue;
    if (Status s = store::write_file_atomic(to / name, text); !s) return fail(s.error());
    changed = true;
  }
  return changed;
}

Result<bool> refresh_user_copy(GDBusConnection* connection) {
  const std::string version = shell_version(connection);
  auto files = carried_extension();
  if (!files) return fail(files.error());
  const fs::path user = fs::path(g_get_user_data_dir()) / "gnome-shell" / "extensions" / kUuid;
  auto installed = install_variant(*files, version, user);
  if (!installed) return fail("cannot install the GNOME Shell extension: " + installed.error());
  if (*installed)
    logger::log_line("INFO",
                     "GNOME Shell " + version + ": extension installed in " + user.string());
  return *installed;
}

Status bring_up(GDBusConnection* connection, const fs::path& marker) {
  const std::string version = shell_version(connection);
  // A copy the shell found at login (the package's) is enabled as it is: one written into the
  // user's folder now would stand in front of it, and only load at the next login.
  const ExtensionInfo known = extension_info(connection);
  bool fresh = false;
  if (!known.found || refusal(known, version)) {
    auto installed = refresh_user_copy(connection);
    if (!installed) return fail(installed.error());
    fresh = *installed;
  }
  std::error_code ec;
  const ExtensionInfo info = fresh ? extension_info(connection) : known;
  // What the shell found wrong at login was an older copy than the one just installed.
  if (fresh && refusal(info, version)) return fail(kAwaitsLogin);
  if (auto why = refusal(info, version)) return fail(*why);
  if (fs::exists(marker, ec)) {
    // Enabled once already: the user's later choice stands.
    if (info.found && info.state == kStateDisabled)
      return fail("the GNOME Shell extension " + std::string(kUuid) +
                  " is turned off in the shell's extension settings");
    return fail(kAwaitsLogin);
  }
  if (info.found) {
    std::string why;
    Variant enabled = shell_call(connection, "/org/gnome/Shell", "org.gnome.Shell.Extensions",
                                 "EnableExtension", g_variant_new("(s)", kUuid), "(b)", &why);
    if (!enabled) return fail("GNOME Shell refused to enable the extension: " + why);
  } else if (Status s = enable_in_settings(); !s) {
    return fail("cannot enable the GNOME Shell extension: " + s.error());
  }
  fs::create_directories(marker.parent_path(), ec);
  (void)store::write_file_atomic(marker, std::string(kUuid) + "\n");
  logger::log_line("INFO", std::string("GNOME Shell extension ") + kUuid + " enabled" +
                               (info.found ? "" : " for the next login"));
  if (info.found && wait_for_name(connection)) return ok();
  // Enabling is when the shell looks at the extension: it may have found it out of date now.
  if (auto why = refusal(extension_info(connection), version)) return fail(*why);
  return fail(kAwaitsLogin);
}

}  // namespace lumbrex::platform::gnome
