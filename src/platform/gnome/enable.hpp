#pragma once
// Getting our GNOME Shell extension running for this user: the copy this program carries is
// installed into the user's extensions (the variant the shell's version loads: the legacy entry
// for 43-44, the ES module for 45 and later), which the shell prefers to the package's
// system-wide one, and the extension is enabled once, on the first start that finds it not
// running. A running extension of another interface version gets the user's copy refreshed.
#include <gio/gio.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "util/result.hpp"

namespace lumbrex::platform::gnome {

inline constexpr const char* kUuid = "lumbrex@lumbrex.github.io";

// The interface version this program speaks; core.js publishes its own as Version.
inline constexpr std::uint32_t kInterfaceVersion = 3;

// Why open_desktop failed when the extension is enabled but the running shell cannot load it
// before the next login.
inline constexpr const char* kAwaitsLogin =
    "the GNOME Shell extension lumbrex@lumbrex.github.io is enabled and loads at the next login";
// The start of why it failed when the shell has the extension but will not run it: its
// metadata does not name the shell's version, or loading it failed.
inline constexpr const char* kOutOfDate =
    "GNOME Shell marks the extension lumbrex@lumbrex.github.io out of date";
inline constexpr const char* kLoadFailed =
    "GNOME Shell could not load the extension lumbrex@lumbrex.github.io";

enum class Trouble { awaits_login, out_of_date, load_failed };
// Which of the above a reason of open_desktop's is; none for any other.
std::optional<Trouble> trouble_of(const std::string& why);

// Whether a shell of this version ("45.2", "46.beta") loads extensions as ES modules.
bool takes_modules(const std::string& shell_version);

// The 45+ copy of the shared core.js: the same source, its class exported.
std::string module_core(const std::string& core_source);

// The extension's files as shipped (data/gnome-shell/lumbrex@lumbrex.github.io).
struct ExtensionFiles {
  std::string metadata;      // metadata.json
  std::string core;          // core.js
  std::string legacy_entry;  // extension.js, for 43-44
  std::string module_entry;  // esm/extension.js, for 45 and later
};

// The copy this program carries.
Result<ExtensionFiles> carried_extension();

// The files a shell of this version loads, by name in the extension's directory.
std::vector<std::pair<std::string, std::string>> variant_for(const ExtensionFiles& files,
                                                             const std::string& shell_version);

// Puts the variant for shell_version into to; files already the same are left alone. Whether
// anything changed.
Result<bool> install_variant(const ExtensionFiles& files, const std::string& shell_version,
                             const std::filesystem::path& to);

// Installs the carried copy for the running shell into the user's extensions, logging when it
// changed. Whether it did.
Result<bool> refresh_user_copy(GDBusConnection* connection);

// Brings the extension up on a shell that does not run it: installs the right variant, enables
// it (once: marker records that it was done), and waits a moment for its name on the bus. Fails
// with kAwaitsLogin when the shell can only load it at the next login, or with what stood in the
// way. Blocking.
Status bring_up(GDBusConnection* connection, const std::filesystem::path& marker);

}  // namespace lumbrex::platform::gnome
