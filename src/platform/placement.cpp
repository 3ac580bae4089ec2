#include "platform/placement.hpp"

#include <chrono>
#include <thread>

#include "logger/log.hpp"
#include "platform/below_geometry.hpp"
#include "platform/connection.hpp"
#include "platform/desktop.hpp"
#include "platform/frame_wait.hpp"
#include "platform/original_place.hpp"
#include "platform/screens.hpp"
#include "platform/window_facts.hpp"
#include "platform/window_ops.hpp"
#include "platform/windows.hpp"
#include "platform/x11_desktop.hpp"
#include "runtime/main_thread.hpp"
#include "util/i18n.hpp"

namespace lumbrex::platform {
namespace {

// Every change waits until the window manager has carried it out (frame_wait.hpp): the page
// compares later reads with the reply and would take a passing frame for a move by hand.
constexpr auto kSettleTime = std::chrono::milliseconds(20);

const char* const kNoControl = N_("대상 창을 제어할 수 없습니다(손쉬운 사용 권한을 확인하세요)");
const char* const kGone = N_("대상 창이 이미 닫혔습니다");

std::string num(int v) { return std::to_string(v); }

// Why a window could not be taken hold of: a window that no longer exists is simply gone, which
// the user should hear instead of a hint about permissions.
const char* not_controllable(const std::shared_ptr<X11>& x, std::int64_t hwnd) {
  auto id = window_id(hwnd);
  if (!x || !id) return _(kNoControl);
  xcb_window_t one[] = {*id};
  return read_windows(*x, one, {}).front().exists ? _(kNoControl) : _(kGone);
}

}  // namespace

Rect content_region(const Rect& bar) {
  const Point probe = probe_point(bar);
  auto bottom = runtime::run_on_main_blocking<std::optional<double>>(
      [probe] { return work_area_bottom(probe.x, probe.y); });
  return fill_rect(bar, bottom.value_or(std::nullopt));
}

Status place_below(std::int64_t target, std::int64_t bar, bool activate_it,
                   const std::string& size_mode, const std::string& align) {
  auto bar_rect = get_rect(bar);
  if (!bar_rect) return fail("failed to read controller rect");
  return desktop().place_below(target, *bar_rect, activate_it, size_mode, align);
}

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

std::optional<int> fill_clamp(int target_bottom, const Rect& a) {
  logger::log_line("INFO", "place fill target_bottom=" + num(target_bottom) + " actual=(x" +
                               num(a.x) + " y" + num(a.y) + " w" + num(a.w) + " h" + num(a.h) +
                               ") bottom=" + num(a.y + a.h));
  auto nh = overshoot_height(target_bottom, a);
  if (nh)
    logger::log_line("INFO", "place fill clamp: " + num(a.y + a.h) + " > " + num(target_bottom) +
                                 " -> h=" + num(*nh));
  return nh;
}

Status X11Desktop::put_back(std::int64_t hwnd, const Rect& place) {
  auto x = x11();
  std::optional<Target> t;
  if (x) t = find_window(*x, hwnd);
  if (!t) return fail("the window is gone");
  set_frame(*x, *t, place.x, place.y, Size{place.w, place.h});
  return ok();
}

Result<Rect> attach_below(std::int64_t bar, std::int64_t target, const std::string& size_mode,
                          const std::string& align) {
  if (auto own = get_rect(target)) remember_original_place(target, *own);
  if (Status s = place_below(target, bar, true, size_mode, align); !s) return fail(s.error());
  if (auto r = get_rect(target)) return *r;
  return fail("failed to read rect");
}

Result<Rect> follow_below(std::int64_t bar, std::int64_t target, const std::string& size_mode,
                          const std::string& align) {
  if (Status s = place_below(target, bar, false, size_mode, align); !s) return fail(s.error());
  if (auto r = get_rect(target)) return *r;
  return fail("failed to read rect");
}

std::optional<Rect> get_window_rect(std::int64_t hwnd) { return get_rect(hwnd); }

}  // namespace lumbrex::platform
