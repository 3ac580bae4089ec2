#include "app/windows.hpp"

#include "bar/self.hpp"
#include "util/i18n.hpp"

namespace lumbrex::app {

std::vector<shell::WindowConfig> configured_windows() {
  shell::WindowConfig main_bar{.label = "main",
                               .page = "index.html",
                               .title = "Lumbrex",
                               .width = 900,
                               .height = bar::kBarHeight,
                               .min_width = bar::kBarMinWidth,
                               .min_height = 30,
                               .decorated = false,
                               .always_on_top = true,
                               .visible = true,
                               .centered = false};
  shell::WindowConfig settings{.label = "settings",
                               .page = "settings.html",
                               .title = _("Lumbrex 설정"),
                               .width = 720,
                               .height = 640,
                               .min_width = 520,
                               .min_height = 420,
                               .decorated = true,
                               .always_on_top = false,
                               .visible = false,
                               .centered = true,
                               .after_first_page = true,
                               .hide_on_close = true};
  return {main_bar, settings};
}

}  // namespace lumbrex::app
