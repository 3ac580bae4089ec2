#pragma once
// The i3 commands the backend sends (RUN_COMMAND payloads). Pure. Every command names its window
// by container id, so that focus never decides which window a command reaches.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/types.hpp"

namespace lumbrex::platform::i3ipc {

// Floats the window and gives its container this frame. Resized before it is moved: a floating
// window is resized from its top-left corner, and the size may be rounded to the program's
// size steps. Moved in root coordinates: sway takes a plain position from the workspace's corner,
// which its gaps move (the docked bar's strip among them); i3 takes both from the root.
std::string place_command(std::int64_t con_id, const Rect& frame);
// The frame of a window that stays floating where it is: sway refuses to float a window hidden in
// the scratchpad again, and moves it there.
std::string frame_command(std::int64_t con_id, const Rect& frame);
// The size alone, where it stands.
std::string resize_command(std::int64_t con_id, int w, int h);
// Our own bars: floating on every workspace, without a border, at the frame they asked for.
std::string bar_command(std::int64_t con_id, const Rect& frame);
// Back from the scratchpad (floating, as i3 shows it there) when hidden, then focused.
std::string activate_command(std::int64_t con_id, bool in_scratchpad);
std::string minimize_command(std::int64_t con_id);
std::string close_command(std::int64_t con_id);
// Tiled again, as it was before it was first placed.
std::string tile_command(std::int64_t con_id);
// Changes the top gap of every workspace by delta pixels: relative, so the user's own gaps stay.
std::string gaps_command(int delta);

// Several commands in one message, each with its own criteria.
std::string joined(const std::vector<std::string>& commands);

// Whether every command of a RUN_COMMAND reply succeeded; the first error when not.
struct Outcome {
  bool ok = false;
  std::string error;
};
Outcome outcome_of(const nlohmann::json& reply);

}  // namespace lumbrex::platform::i3ipc
