#include "platform/gnome/desktop.hpp"

namespace lumbrex::platform::gnome {

Result<std::unique_ptr<Desktop>> open_desktop() { return fail("not available yet"); }

}  // namespace lumbrex::platform::gnome
