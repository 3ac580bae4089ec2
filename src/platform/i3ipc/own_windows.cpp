// Our own windows (the bars): floating on every workspace at the places they asked for.
#include "logger/log.hpp"
#include "platform/failure_texts.hpp"
#include "platform/i3ipc/backend.hpp"
#include "platform/i3ipc/commands.hpp"
#include "runtime/task_pool.hpp"

namespace lumbrex::platform::i3ipc {

void I3Desktop::place_own(std::int64_t hwnd, const Rect& frame) {
  const auto window = static_cast<std::uint32_t>(hwnd);
  std::optional<std::int64_t> con;
  std::uint64_t asked = 0;
  {
    std::lock_guard lock(state_mu_);
    own_ids_.insert(window);
    if (frame.w > 0 && frame.h > 0) own_places_[window] = frame;
    asked = ++own_asks_[window];
    if (auto it = own_cons_.find(window); it != own_cons_.end()) con = it->second;
  }
  // Not floated yet: the place is taken when it is. Off the caller's thread (the main one),
  // and only the latest place of a window is asked for.
  if (!con || frame.w <= 0 || frame.h <= 0) return;
  runtime::run_task([this, window, hwnd, frame, asked, con = *con] {
    logger::run_logging_exceptions("i3 IPC place",
                                   [&] { hold_own_place(window, hwnd, frame, asked, con); });
  });
}

void I3Desktop::hold_own_place(std::uint32_t window, std::int64_t hwnd, const Rect& frame,
                               std::uint64_t asked, std::int64_t con) {
  auto latest = [&] {
    std::lock_guard lock(state_mu_);
    return own_asks_[window] == asked;
  };
  if (!latest() || !run(place_command(con, frame))) return;
  // sway takes the size GTK asks for after ours, and centres the window on it: the place
  // has to hold, and is asked for again once when it did not.
  if (!holds_at(hwnd, frame) && latest()) (void)run(place_command(con, frame));
  // sway tells nothing of a floating window's move: what follows our windows (the top
  // strip's reservation) hears it from here.
  notify();
}

// Our own windows are the ones we named (place_own): a pid is any X client's to claim.
bool I3Desktop::is_own(const Con& c) {
  std::lock_guard lock(state_mu_);
  return c.window && own_ids_.contains(*c.window);
}

// Our bars float above the tiles on every workspace, at the size and place they asked for.
void I3Desktop::keep_own_windows_floating(const Result<std::vector<Con>>& all) {
  if (!all) return;
  std::vector<std::string> commands;
  std::vector<std::pair<Con, Rect>> placed;
  for (const Con& c : *all) {
    if (!is_own(c) || (c.floating && c.sticky && c.border == "none")) continue;
    Rect place = c.asked;
    {
      std::lock_guard lock(state_mu_);
      if (!floated_.insert(c.con_id).second) continue;
      if (c.window) {
        own_cons_[*c.window] = c.con_id;
        if (auto it = own_places_.find(*c.window); it != own_places_.end()) place = it->second;
      }
    }
    commands.push_back(bar_command(c.con_id, place));
    placed.emplace_back(c, place);
  }
  if (commands.empty() || !run(joined(commands))) return;
  // An XWayland window that was a tile until now answers the tile's last size after ours on
  // sway, which takes it: as for an attached window, the frame has to hold, and is asked for
  // again once when it did not.
  for (const auto& [c, place] : placed)
    if (!holds_at(hwnd_of(c), place) && run(place_command(c.con_id, place)))
      (void)holds_at(hwnd_of(c), place);
  // i3 keeps floating windows at least 75 x 50 unless its configuration says otherwise; a
  // bar that came out taller than it asked is that rule, which only the user can lift.
  auto after = copied();
  if (!after) return;
  for (const Con& c : *after)
    if (is_own(c) && c.asked.h > 0 && c.frame.h > c.asked.h)
      logger::log_line("WARN", "i3 made window " + num(hwnd_of(c)) + " " + num(c.frame.h) +
                                   " px high instead of " + num(c.asked.h) +
                                   ": add `floating_minimum_size -1 x -1` to the i3 config");
}

}  // namespace lumbrex::platform::i3ipc
