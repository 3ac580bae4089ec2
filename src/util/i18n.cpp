#include "util/i18n.hpp"

#include <libintl.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace lumbrex {
namespace {
// Written once on the main thread before any other thread exists; read-only afterwards.
std::string& language() {
  static auto* chosen = new std::string;
  return *chosen;
}
}  // namespace

void use_catalog(const std::string& locale_dir, const std::string& lang) {
  bindtextdomain(kTextDomain, locale_dir.c_str());
  // The sources and the catalogs are UTF-8, and so is everything we show, whatever the locale.
  bind_textdomain_codeset(kTextDomain, "UTF-8");
  language() = lang;
}

const std::string& catalog_language() { return language(); }

const char* _(const char* msgid) {
  // "" would give the catalog's header.
  if (language().empty() || !*msgid) return msgid;
  return dgettext(kTextDomain, msgid);
}

const char* ngettext_(const char* msgid, const char* plural, unsigned long n) {
  if (language().empty()) return n == 1 ? msgid : plural;
  return dngettext(kTextDomain, msgid, plural, n);
}

namespace detail {
std::string fill_printf(const char* tmpl, ...) {
  va_list args;
  va_start(args, tmpl);
  va_list again;
  va_copy(again, args);
  const int size = std::vsnprintf(nullptr, 0, tmpl, args);
  va_end(args);
  std::string out;
  if (size > 0) {
    std::vector<char> buffer(static_cast<std::size_t>(size) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), tmpl, again);
    out.assign(buffer.data(), static_cast<std::size_t>(size));
  }
  va_end(again);
  return out;
}
}  // namespace detail

}  // namespace lumbrex
