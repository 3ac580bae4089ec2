#pragma once
// The program's tray icon: the one control that exists even when every bar has been closed.
#include "util/result.hpp"

namespace lumbrex::app {

// Creates the icon and its menu ("설정 열기", "새 Lumbrex 창", "종료") and the handlers: a left
// click brings every bar forward. Main thread; an error ends start-up.
Status create_tray();

}  // namespace lumbrex::app
