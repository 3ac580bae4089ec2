// What the backend does to other programs' windows: place, put back, close, minimise, and the
// top strip kept as i3's gap.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "logger/log.hpp"
#include "platform/below_geometry.hpp"
#include "platform/failure_texts.hpp"
#include "platform/i3ipc/backend.hpp"
#include "platform/i3ipc/commands.hpp"
#include "platform/placement.hpp"
#include "platform/x11/connection.hpp"
#include "platform/x11/window_ops.hpp"
#include "util/i18n.hpp"

namespace lumbrex::platform::i3ipc {
namespace {

using namespace std::chrono_literals;

// A window that floats from the tiles has this long to reach its frame and hold it kHoldFor,
// looked at every kSettleCheck.
constexpr auto kSettleLimit = 800ms;
constexpr auto kHoldFor = 150ms;
constexpr auto kSettleCheck = 20ms;
constexpr int kSizeStep = 32;  // more than any terminal's character cell

}  // namespace

Status I3Desktop::place_below(std::int64_t target, const Rect& bar, bool activate,
                              const std::string& size_mode, const std::string& align) {
  auto all = copied();
  if (!all) return fail(not_controllable(all.error()));
  const Con* found = find_con(*all, target);
  if (!found) return fail(_(kWindowGone));
  const Con c = *found;
  const bool fill = size_mode_from(size_mode) == SizeMode::fill;
  Rect want;
  if (fill) {
    want = content_region(bar);
  } else {
    want = {keep_x(bar, c.frame.w, align_from(align)), top_below(bar), c.frame.w, c.frame.h};
  }
  // A minimised window that only follows the bar stays hidden, at its new place: sway moves it
  // in the scratchpad; i3 keeps a scratchpad window's frame until it shows it.
  if (c.scratchpad && !activate) return run(frame_command(c.con_id, want));
  {
    std::lock_guard lock(state_mu_);
    was_tiled_.try_emplace(target, !c.floating);
  }
  std::vector<std::string> commands;
  if (activate && c.scratchpad) commands.push_back(activate_command(c.con_id, true));
  commands.push_back(place_command(c.con_id, want));
  if (activate && !c.scratchpad) commands.push_back(activate_command(c.con_id, false));
  if (Status s = run(joined(commands)); !s) return s;
  // A window that was a tile until now may still answer the tile's last size after ours (so
  // do foot and XWayland windows on sway), and the compositor takes it: the frame has to hold
  // for a moment, and is asked for again once when it did not.
  if (!c.floating && !holds_at(target, want)) {
    if (Status s = run(place_command(c.con_id, want)); !s) return s;
    (void)holds_at(target, want);
  }
  if (!fill) return ok();
  // A floating window takes its frame in its own time too (a program with size steps answers
  // with a size of its own): it is read back once it holds.
  if (c.floating) (void)holds_at(target, want);
  // A program with size steps (a terminal) is rounded up to the next step: pull the bottom
  // edge back when it went past the work area. A frame that cannot be read back is left as
  // it is.
  const int target_bottom = want.y + want.h;
  auto now = frame(target);
  if (!now) return ok();
  if (auto nh = fill_clamp(target_bottom, *now)) {
    // i3 resizes a floating window from its top-left corner, which stays where it is.
    return run(resize_command(c.con_id, now->w, *nh));
  }
  return ok();
}

// Whether the window's frame stays at want for kHoldFor within kSettleLimit: its corner
// exactly, its size less at most a program's size step (a terminal's character cell).
bool I3Desktop::holds_at(std::int64_t hwnd, const Rect& want) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + kSettleLimit;
  // When the frame came to want; the epoch while it is elsewhere.
  Clock::time_point since{};
  for (;;) {
    const auto now = frame_in(read(), hwnd);
    const bool at = now && now->x == want.x && now->y == want.y &&
                    std::abs(now->w - want.w) < kSizeStep && std::abs(now->h - want.h) < kSizeStep;
    const auto t = Clock::now();
    if (!at)
      since = {};
    else if (since == Clock::time_point{})
      since = t;
    if (since != Clock::time_point{} && t - since >= kHoldFor) return true;
    if (t >= deadline) return false;
    std::this_thread::sleep_for(kSettleCheck);
  }
}

Status I3Desktop::put_back(std::int64_t hwnd, const Rect& place) {
  auto all = copied();
  if (!all) return fail(all.error());
  const Con* c = find_con(*all, hwnd);
  if (!c) return fail("the window is gone");
  bool tiled = false;
  {
    std::lock_guard lock(state_mu_);
    auto it = was_tiled_.find(hwnd);
    tiled = it != was_tiled_.end() && it->second;
    was_tiled_.erase(hwnd);
  }
  return run(tiled ? tile_command(c->con_id) : place_command(c->con_id, place));
}

Status I3Desktop::request_close(std::int64_t hwnd) {
  auto all = copied();
  const Con* c = all ? find_con(*all, hwnd) : nullptr;
  if (!c) return fail(_(kWindowNotFound));
  // i3's kill asks an X window to close only when it takes WM_DELETE_WINDOW, and otherwise
  // ends its program: such a window is left alone. A Wayland window is always asked.
  if (c->window) {
    auto x = x11();
    const std::optional<bool> asks = x ? takes_delete(*x, *c->window) : std::optional(false);
    if (!asks) return fail(_(kWindowNotFound));
    if (!*asks) return fail(_(kCloseFailed));
  }
  if (!run(close_command(c->con_id))) return fail(_(kCloseFailed));
  return ok();
}

void I3Desktop::minimize(std::int64_t hwnd) { minimize_all({hwnd}); }

void I3Desktop::minimize_all(const std::vector<std::int64_t>& hwnds) {
  auto all = copied();
  if (!all) return;
  std::vector<std::string> commands;
  for (std::int64_t h : hwnds)
    if (const Con* c = find_con(*all, h); c && !c->scratchpad)
      commands.push_back(minimize_command(c->con_id));
  if (!commands.empty()) (void)run(joined(commands));
}

void I3Desktop::keep_strips(const std::vector<Strip>& held) {
  int want = 0;
  for (const Strip& s : held) want = std::max(want, static_cast<int>(s.thick));
  int delta = 0;
  {
    std::lock_guard lock(state_mu_);
    delta = want - gap_applied_;
    if (delta == 0) return;
    gap_applied_ = want;
  }
  Status done = run(gaps_command(delta));
  logger::log_line(done ? "INFO" : "WARN", "reserve gaps top=" + num(want) + " (i3 IPC)" +
                                               (done ? std::string() : ": " + done.error()));
  if (!done) {
    std::lock_guard lock(state_mu_);
    gap_applied_ -= delta;
  }
}

}  // namespace lumbrex::platform::i3ipc
