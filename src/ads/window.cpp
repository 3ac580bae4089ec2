#include "ads/window.hpp"

#include <cmath>

#include "ads/answer.hpp"
#include "shell/shell.hpp"

namespace lumbrex::ads {
namespace {
bool on_navigation(const std::string& uri) {
  if (!is_close_address(uri)) return true;
  // The click-through is followed nowhere, neither here nor in the browser.
  close_ad();
  return false;
}
}  // namespace

void create_ad_window(const std::string& url, const std::string& position, bool always_on_top,
                      double width, double height) {
  std::optional<Frame> monitor;
  if (auto m = shell::primary_monitor())
    monitor = Frame{static_cast<double>(m->x), static_cast<double>(m->y),
                    static_cast<double>(m->width), static_cast<double>(m->height)};
  Origin at = banner_origin(position, width, height, monitor);
  // The shell refuses anything but an http(s) address, and a second window of this label.
  (void)shell::open_window({.label = kWindowLabel,
                            .title = "",
                            .width = static_cast<int>(std::lround(width)),
                            .height = static_cast<int>(std::lround(height)),
                            .decorated = false,
                            .always_on_top = always_on_top,
                            .visible = true,
                            .x = at.x,
                            .y = at.y,
                            .resizable = false,
                            .url = url,
                            .allow_navigation = on_navigation});
}

void close_ad() {
  if (shell::window_exists(kWindowLabel))
    (void)shell::window_op(kWindowLabel, shell::WindowOp::destroy);
}

}  // namespace lumbrex::ads
