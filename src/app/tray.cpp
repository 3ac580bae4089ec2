#include "app/tray.hpp"

#include "app/present.hpp"
#include "shell/menus.hpp"
#include "shell/shell.hpp"
#include "shell/tray.hpp"
#include "util/i18n.hpp"

namespace lumbrex::app {
namespace {
// Every menu event reaches this handler, the tab menus' too; those are not ours.
void on_menu_event(const std::string& id) {
  if (id == "tray_newbar") {
    shell::emit("tray-new-bar", nullptr);
  } else if (id == "tray_settings") {
    present_window("settings");
  } else if (id == "tray_quit") {
    shell::request_exit(0);
  }
}
}  // namespace

Status create_tray() {
  auto made = shell::create_tray(shell::TrayConfig{
      .id = "lumbrex-tray",
      .title = "Lumbrex",
      .menu = {{"tray_settings", _("설정 열기")},
               {"tray_newbar", _("새 Lumbrex 창")},
               {"tray_quit", _("종료")}},
      .activate = present_bars,
  });
  if (!made) return made;
  shell::add_menu_listener(on_menu_event);
  return ok();
}

}  // namespace lumbrex::app
