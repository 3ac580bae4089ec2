#pragma once
// What happens once the loop is ready, and when the program is asked to end.
#include "util/result.hpp"

namespace lumbrex::app {

Status setup();
void on_exit_requested();
void on_exit();
void on_display_lost();

}  // namespace lumbrex::app
