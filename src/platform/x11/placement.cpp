#include "platform/placement.hpp"

#include <chrono>
#include <thread>

#include "platform/below_geometry.hpp"
#include "platform/failure_texts.hpp"
#include "platform/windows.hpp"
#include "platform/x11/connection.hpp"
#include "platform/x11/desktop.hpp"
#include "platform/x11/frame_wait.hpp"
#include "platform/x11/window_facts.hpp"
#include "platform/x11/window_ops.hpp"

namespace lumbrex::platform {
namespace {

// Every change waits until the window manager has carried it out (frame_wait.hpp): the page
// compares later reads with the reply and would take a passing frame for a move by hand.
constexpr auto kSettleTime = std::chrono::milliseconds(20);

const char* const kNoControl = N_("대상 창을 제어할 수 없습니다(손쉬운 사용 권한을 확인하세요)");

// Why a window could not be taken hold of: a window that no longer exists is simply gone, which
// the user should hear instead of a hint about permissions.
const char* not_controllable(const std::shared_ptr<X11>& x, std::int64_t hwnd) {
  auto id = window_id(hwnd);
  if (!x || !id) return _(kNoControl);
  xcb_window_t one[] = {*id};
  return read_windows(*x, one, {}).front().exists ? _(kNoControl) : _(kWindowGone);
}

}  // namespace

Status X11Desktop::place_below(std::int64_t target, const Rect& bar, bool activate_it,
                               const std::string& size_mode, const std::string& align) {
  auto x = x11();
  std::optional<Target> t;
  if (x) t = find_window(*x, target);
  if (t) t = released(*x, target, *t);
  if (!t) return fail(not_controllable(x, target));

  const SizeMode mode = size_mode_from(size_mode);
  const bool fill = mode == SizeMode::fill;
  const auto before = get_rect(target);
  Rect want;
  if (!fill) {
    if (!before) return fail("failed to read target rect");
    want = {keep_x(bar, before->w, align_from(align)), top_below(bar), before->w, before->h};
  } else {
    want = content_region(bar);
  }

  if (activate_it && t->iconic) {
    restore(*x, *t);
    // Until the window manager has taken the window out of its minimised state, the frame still
    // reads where it was, which may be just where it is wanted.
    await_shown(*x, target);
  }
  const std::optional<Size> size = fill ? std::optional<Size>(Size{want.w, want.h}) : std::nullopt;
  set_frame(*x, *t, want.x, want.y, size);
  await_applied(target, before, {std::pair{want.x, want.y}, size});
  if (fill) {
    // The size asked for is the client's, worked out from the edges it had. Edges that changed
    // meanwhile (a window manager drops borders with the maximised state, GTK its shadow, each
    // in its own time) make the visible size come out wrong: ask again with the edges it has.
    auto now = find_window(*x, target);
    if (now && now->edges != t->edges) {
      t = now;
      set_frame(*x, *t, want.x, want.y, size);
      await_applied(target, get_rect(target), {std::pair{want.x, want.y}, size});
    }
  }
  if (activate_it) {
    raise(*x, *t);
    activate(*x, *t);
  }

  if (fill) {
    // Some applications adjust their size once the window manager is done (size steps,
    // minimum heights); give them a moment and pull the bottom edge back if it went too far.
    const int target_bottom = want.y + want.h;
    std::this_thread::sleep_for(kSettleTime);
    if (auto a = get_rect(target)) {
      if (auto nh = fill_clamp(target_bottom, *a)) {
        set_frame_size(*x, *t, {want.w, *nh});
        await_applied(target, a, {std::nullopt, Size{want.w, *nh}});
      }
    }
  }
  return ok();
}

Status X11Desktop::put_back(std::int64_t hwnd, const Rect& place) {
  auto x = x11();
  std::optional<Target> t;
  if (x) t = find_window(*x, hwnd);
  if (!t) return fail("the window is gone");
  set_frame(*x, *t, place.x, place.y, Size{place.w, place.h});
  return ok();
}

}  // namespace lumbrex::platform
