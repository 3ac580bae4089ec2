#include "platform/kwin/desktop.hpp"

namespace lumbrex::platform::kwin {

Result<std::unique_ptr<Desktop>> open_desktop() { return fail("not available yet"); }

}  // namespace lumbrex::platform::kwin
