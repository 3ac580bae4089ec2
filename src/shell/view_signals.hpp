#pragma once
// What a window's web view may do, by the window's trust: trusted pages stay on our scheme (a web
// link opens in the browser), the others show http(s) pages and never download; a page's load,
// and its reload after its web process ended. Main thread only.
#include "shell/windows.hpp"

namespace lumbrex::shell {

// Connects the view's signals (and, for an untrusted window, its own context's) to w, which
// outlives them: the window's destroy handler disconnects them.
void connect_view_signals(AppWindow& w);

}  // namespace lumbrex::shell
