#include "platform/reserve_push.hpp"

#include <cmath>
#include <thread>

#include "platform/frame_wait.hpp"
#include "platform/windows.hpp"

namespace lumbrex::platform::reserve {
namespace {

// Position, size, position again: a window manager may clamp a move to the old size.
void set_all(const X11& x, const Target& t, int tx, int ty, Size size) {
  set_frame(x, t, tx, ty, std::nullopt);
  set_frame_size(x, t, size);
  set_frame(x, t, tx, ty, std::nullopt);
}

// The frame once the window manager has carried out the change; none when the window is gone.
std::optional<Rect> settled(std::int64_t id, const std::optional<Rect>& before,
                            const Wanted& want) {
  std::this_thread::sleep_for(kSettleTime);
  await_applied(id, before, want);
  return get_rect(id);
}

}  // namespace

PushOutcome push_down(const X11& x, const Target& target, const PushTarget& to) {
  const std::int64_t id = target.id;
  auto t = released(x, id, target);
  if (!t) return {.gone = true};
  const int tx = static_cast<int>(to.x), ty = static_cast<int>(to.y);
  const Size size{static_cast<int>(to.w), static_cast<int>(to.h)};
  const Wanted want{std::pair{tx, ty}, size};

  const auto before = get_rect(id);
  set_all(x, *t, tx, ty, size);
  const auto back = settled(id, before, want);
  if (!back) return {.gone = true};
  PushOutcome out;
  if (std::abs(back->h - size.h) > kHeightTolerance) {
    set_frame_size(x, *t, {size.w - kShrinkStep, size.h - kShrinkStep});
    set_all(x, *t, tx, ty, size);
    const auto again = settled(id, back, want);
    if (!again) return {.gone = true};
    out.reapplied = PushOutcome::Reapply{back->h, again->h};
  }
  return out;
}

}  // namespace lumbrex::platform::reserve
