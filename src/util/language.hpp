#pragma once
// Which catalog a run shows, from the variables gettext reads. Pure.
#include <functional>
#include <string>

namespace lumbrex {

struct LocaleEnv {
  std::string language;  // LANGUAGE: a colon-separated list of preferences
  std::string lc_all;
  std::string lc_messages;
  std::string lang;
};

// "" for the source texts (a Korean session without a Korean catalog, a C or POSIX one);
// otherwise the catalog to use: the first of the session's languages that has one (as
// ll_CC@variant, ll_CC or ll), else "en" when that exists. has_catalog says whether a catalog
// of that name is installed.
std::string choose_catalog(const LocaleEnv& env,
                           const std::function<bool(const std::string&)>& has_catalog);

}  // namespace lumbrex
