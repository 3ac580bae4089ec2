#pragma once
// What the Lumbrex GNOME Shell extension answers, read into plain records, and which of its
// windows the list shows. Pure: the bus is spoken elsewhere (bus.hpp).
#include <glib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/listing.hpp"
#include "platform/screen_geometry.hpp"
#include "platform/types.hpp"
#include "util/result.hpp"

namespace lumbrex::platform::gnome {

// Our ids for the shell's windows lie above every X id (which fits 32 bits): Mutter numbers its
// windows from a random 32-bit start, so its own ids and X ids would meet, and a bar's X id could
// name another window.
inline constexpr std::int64_t kShellIdBase = std::int64_t{1} << 32;
// Ours for a MetaWindow id; none when it does not fit.
std::optional<std::int64_t> hwnd_of(std::uint64_t shell_id);
// The MetaWindow id that one of ours stands for; none for an X id or no id.
std::optional<std::uint64_t> shell_id_of(std::int64_t hwnd);

struct ShellWindow {
  std::int64_t id = 0;  // ours (hwnd_of its MetaWindow id, stable for the window's life)
  std::string title;
  std::string wm_class;
  std::string app_id;     // the GTK application id, else the sandbox's app id
  std::uint32_t pid = 0;  // 0: the shell does not know it
  Rect frame;
  bool minimized = false;
  bool on_active_workspace = false;  // on the workspace shown now, or on all of them
  std::string window_type;           // "normal", "dialog", "dock", ...
  bool kept_above_or_below = false;  // the user keeps it above or below the others
  bool xwayland = false;
  std::uint32_t xid = 0;  // the X id of an XWayland window, else 0
};

// One window of GetWindow's a{sv}; fails on a record without an id or frame.
Result<ShellWindow> window_from(GVariant* dict);
// GetWindows' (aa{sv}), front-most first as the shell sent them; records that cannot be read
// are left out.
Result<std::vector<ShellWindow>> windows_from(GVariant* reply);
// WorkAreas' (aa{sv}): the monitors, the primary first, each with its index as id.
Result<std::vector<ScreenInfo>> screens_from(GVariant* reply);

// The facts the list's rules ask of a window of the shell's.
SeenWindow seen_of(const ShellWindow& w);

// The text the pages show for an error the extension answered with (its D-Bus error name and
// message): a window that is gone says gone_text, what the shell refused says so with its reason.
std::string refusal_text(const std::string& error_name, const std::string& message,
                         const std::string& gone_text);

// The text for a close that was not carried out: the window, or the extension that knows it
// (away), is not there; anything else kept the window open.
std::string close_refusal_text(const std::string& error_name, bool away);

}  // namespace lumbrex::platform::gnome
