#pragma once
// The bar's one-line hint, shown in a small window of its own right under the bar: the bar
// window is exactly as high as the bar, so nothing below it could be seen in its page. The
// window takes no focus, lets the pointer through to whatever lies below, stays above like the
// bar and follows it; it is hidden while the text is empty. One per bar, gone with the bar.
#include <string>

#include "bar/caller.hpp"
#include "util/result.hpp"

namespace lumbrex::bar {

// Texts longer than this are cut at a character boundary: the line shows far less anyway.
inline constexpr std::size_t kHintBytes = 4096;

// Shows text under the bar, or hides the line when text is empty. Main thread.
Status show_hint(const Caller& bar, const std::string& text);

}  // namespace lumbrex::bar
