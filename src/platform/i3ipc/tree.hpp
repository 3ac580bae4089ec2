#pragma once
// What the i3 IPC says of the windows: GET_TREE and GET_WORKSPACES read into flat records, the
// same on i3 (X11 windows with their X ids) and on sway (native Wayland windows with an app_id
// and a pid, XWayland ones with an X id too). Pure.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/exclusion.hpp"
#include "platform/types.hpp"

namespace lumbrex::platform::i3ipc {

struct Con {
  std::int64_t con_id = 0;
  std::optional<std::uint32_t> window;  // the X id, for X11 and XWayland windows
  std::optional<std::uint32_t> pid;     // sway names it; i3 leaves it to the X server
  std::string title;
  std::string app;  // app_id, else the X class
  Rect frame;       // the container with its title bar and borders, on i3 and sway alike
  Rect asked;       // the geometry the window asked for when it was mapped
  bool floating = false;
  bool scratchpad = false;  // hidden in the scratchpad: minimised
  bool visible = false;     // on a workspace shown on its output (the scratchpad is not)
  bool sticky = false;
  std::string border;  // "normal", "pixel", "none"
  // An ordinary window by its X type (normal or dialog) as the tree names it (i3 beside the
  // window, sway among its window_properties); unknown or absent (a Wayland window) counts as
  // normal, as on X11.
  bool normal_type = true;
  // _NET_WM_STATE_ABOVE or _BELOW, which the tree does not tell: read over X for an X window.
  bool kept_above_or_below = false;
  std::string workspace;
  std::string output;
};

// Ids of the windows that have no X id sit above every 32-bit X id, so one number names a window
// of either kind.
inline constexpr std::int64_t kConIdBase = std::int64_t{1} << 32;
std::int64_t hwnd_of(const Con& c);

// Every window of the tree, front-most first: the workspaces' floating windows before their tiled
// ones, each in the focus order i3 keeps; visible workspaces first, the scratchpad last.
// visible_workspaces: the names GET_WORKSPACES marks visible.
std::vector<Con> windows_of(const nlohmann::json& tree,
                            const std::vector<std::string>& visible_workspaces);

// The names of the visible workspaces of a GET_WORKSPACES reply.
std::vector<std::string> visible_workspaces(const nlohmann::json& workspaces);

// Why an X window is no tab by its kind (kept above or below, then not an ordinary type), as on
// X11; none for an ordinary one.
std::optional<Exclusion> kind_exclusion(const Con& c);

// The X id of the window a window event tells was made or closed: whatever was known of that id
// belonged to another window. none for other events and for Wayland windows.
std::optional<std::uint32_t> renewed_window(const nlohmann::json& event);

// The con a window number names, in windows.
const Con* find_con(const std::vector<Con>& windows, std::int64_t hwnd);

}  // namespace lumbrex::platform::i3ipc
