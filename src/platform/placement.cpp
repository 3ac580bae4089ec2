#include "platform/placement.hpp"

#include "logger/log.hpp"
#include "platform/below_geometry.hpp"
#include "platform/desktop.hpp"
#include "platform/failure_texts.hpp"
#include "platform/original_place.hpp"
#include "platform/screens.hpp"
#include "platform/windows.hpp"
#include "runtime/main_thread.hpp"

namespace lumbrex::platform {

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

// Both start from the frames as they are now: the bar may have been moved where the desktop
// tells nothing of it.
Result<Rect> attach_below(std::int64_t bar, std::int64_t target, const std::string& size_mode,
                          const std::string& align, std::optional<Rect> original) {
  desktop().read_again();
  if (!original) original = get_rect(target);
  if (original) remember_original_place(target, *original);
  if (Status s = place_below(target, bar, true, size_mode, align); !s) return fail(s.error());
  if (auto r = get_rect(target)) return *r;
  return fail("failed to read rect");
}

Result<Rect> follow_below(std::int64_t bar, std::int64_t target, const std::string& size_mode,
                          const std::string& align) {
  desktop().read_again();
  if (Status s = place_below(target, bar, false, size_mode, align); !s) return fail(s.error());
  if (auto r = get_rect(target)) return *r;
  return fail("failed to read rect");
}

std::optional<Rect> get_window_rect(std::int64_t hwnd) { return get_rect(hwnd); }

}  // namespace lumbrex::platform
