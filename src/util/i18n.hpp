#pragma once
// Every text a user sees goes through here. The Korean texts as written in the sources are the
// message ids: a Korean or C session shows them as they are, any other language its catalog
// (po/). The marks are xgettext's keywords, declared in scripts/update-pot.
#include <string>
#include <type_traits>

namespace lumbrex {

// The catalogs' domain: LC_MESSAGES/lumbrex.mo.
inline constexpr const char* kTextDomain = "lumbrex";

// Turns translation on for the rest of the run, from catalogs under locale_dir in the language
// that LANGUAGE names. Main thread, before any other thread exists. Until then every text is
// its source text (the unit tests, and a session that shows the sources).
void use_catalog(const std::string& locale_dir, const std::string& language);
// The language use_catalog was given, or "" while the source texts are shown.
const std::string& catalog_language();

// One text in the user's language.
const char* _(const char* msgid) __attribute__((format_arg(1)));
// The text for n things: msgid for one, plural for more in the source language.
const char* ngettext_(const char* msgid, const char* plural, unsigned long n)
    __attribute__((format_arg(1))) __attribute__((format_arg(2)));
// Marks a text for the template where it is written; _() translates it where it is shown.
#define N_(text) (text)

namespace detail {
std::string fill_printf(const char* tmpl, ...) __attribute__((format(printf, 1, 2)));
inline const char* c_text(const std::string& s) { return s.c_str(); }
inline const char* c_text(const char* s) { return s; }
}  // namespace detail

// A translated sentence with its placeholders filled: %s, or %1$s, %2$s where a language orders
// them otherwise. Every argument is text.
template <class... Args>
std::string fill(const char* tmpl, const Args&... args) {
  return detail::fill_printf(tmpl, detail::c_text(args)...);
}

}  // namespace lumbrex
