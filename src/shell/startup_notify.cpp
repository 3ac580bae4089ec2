#include "shell/startup_notify.hpp"

#include <gtk/gtk.h>

namespace lumbrex::shell {

void complete_startup(const std::string& id) {
  if (!id.empty()) gdk_notify_startup_complete_with_id(id.c_str());
}

}  // namespace lumbrex::shell
