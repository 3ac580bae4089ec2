#pragma once
// The desktop's icon theme, for the platform layer's application icons. Main thread.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

namespace lumbrex::shell {

// The icon drawn from the default GTK icon theme at size pixels, or null.
GdkPixbuf* load_themed_icon(GIcon* icon, int size);

}  // namespace lumbrex::shell
