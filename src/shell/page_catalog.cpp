#include "shell/page_catalog.hpp"

#include <string>

#include "logger/log.hpp"
#include "shell/scheme.hpp"
#include "util/i18n.hpp"

namespace lumbrex::shell {

void add_page_catalog(WebKitUserContentManager* content) {
  const std::string& lang = catalog_language();
  if (lang.empty()) return;
  // Made once: the same script goes into every page of the run.
  static GBytes* script = [&] {
    GBytes* found = lookup_page("catalogs/" + lang + ".js");
    if (!found)
      logger::log_line("WARN", "no page catalog for " + lang + ": the pages show the source texts");
    return found;
  }();
  if (!script) return;
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(script, &size));
  const std::string source(data, size);
  WebKitUserScript* user =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, user);
  webkit_user_script_unref(user);
}

}  // namespace lumbrex::shell
