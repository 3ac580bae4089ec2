#pragma once
// The run's language for the pages: its catalog, run in each trusted page before the page's own
// scripts, so that every page shows the language the native side shows.
#include <webkit2/webkit2.h>

namespace lumbrex::shell {

// Adds the catalog script of the run's language, when the run translates. Main thread.
void add_page_catalog(WebKitUserContentManager* content);

}  // namespace lumbrex::shell
