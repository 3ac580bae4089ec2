#include "shell/display_loss.hpp"

#include <X11/Xlib.h>
#include <unistd.h>

namespace lumbrex::shell {
namespace {
void (*g_on_lost)() = nullptr;

// Xlib ends the process itself should this return.
int io_error(Display*) {
  if (g_on_lost) g_on_lost();
  ::_exit(1);
}
}  // namespace

void on_display_loss(void (*on_lost)()) {
  g_on_lost = on_lost;
  XSetIOErrorHandler(io_error);
}

}  // namespace lumbrex::shell
