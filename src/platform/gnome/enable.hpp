#pragma once
// Getting our GNOME Shell extension running for this user: on GNOME 45 and later the ES-module
// variant is installed into the user's extensions (the .deb ships the 43-44 one system-wide),
// and the extension is enabled once, on the first start that finds it not running.
#include <gio/gio.h>

#include <filesystem>
#include <string>

#include "util/result.hpp"

namespace lumbrex::platform::gnome {

inline constexpr const char* kUuid = "lumbrex@lumbrex.github.io";

// Why open_desktop failed when the extension is enabled but the running shell cannot load it
// before the next login.
inline constexpr const char* kAwaitsLogin =
    "the GNOME Shell extension lumbrex@lumbrex.github.io is enabled and loads at the next login";

// Whether a shell of this version ("45.2", "46.beta") loads extensions as ES modules.
bool takes_modules(const std::string& shell_version);

// The 45+ copy of the shared core.js: the same source, its class exported.
std::string module_core(const std::string& core_source);

// Puts the ES-module variant, made of the shipped files in from (metadata.json, core.js,
// esm/extension.js), into to; files already the same are left alone. Whether anything changed.
Result<bool> install_module_variant(const std::filesystem::path& from,
                                    const std::filesystem::path& to);

// Brings the extension up on a shell that does not run it: installs the right variant, enables
// it (once: marker records that it was done), and waits a moment for its name on the bus. Fails
// with kAwaitsLogin when the shell can only load it at the next login, or with what stood in the
// way. Blocking.
Status bring_up(GDBusConnection* connection, const std::filesystem::path& marker);

}  // namespace lumbrex::platform::gnome
