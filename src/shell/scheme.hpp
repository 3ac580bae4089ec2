#pragma once
// lumbrex://app/…: the pages embedded in the binary (GResource, prefix "/app").
#include <webkit2/webkit2.h>

#include <string>

namespace lumbrex::shell {

// Serves our pages in this context; the scheme counts as secure and CORS-enabled there, so that
// page storage and ES modules work as on https.
void register_app_scheme(WebKitWebContext* context);

// The bytes of one embedded page file ("index.html"), or none.
GBytes* lookup_page(const std::string& path);

}  // namespace lumbrex::shell
