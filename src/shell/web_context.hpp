#pragma once
// The web views: one shared context (and so one web process) for the trusted pages, with page
// storage in the data directory; an ephemeral context of its own for each other window.
#include <webkit2/webkit2.h>

#include <string>

namespace lumbrex::shell::web {

// A view for a trusted window. related, when given, is a live trusted view whose web process the
// new one joins. content is the view's own user content manager (the bridge is wired into it).
WebKitWebView* new_trusted_view(WebKitWebView* related, WebKitUserContentManager* content);

// A view without bridge, storage or scheme of ours.
WebKitWebView* new_isolated_view();

// What our pages see as navigator.userAgent: an X11/Linux agent, so they take the Linux paths.
std::string user_agent();

}  // namespace lumbrex::shell::web
