#include "util/language.hpp"

#include <sstream>
#include <vector>

namespace lumbrex {
namespace {
bool is_c_locale(const std::string& name) {
  const std::string base = name.substr(0, name.find('.'));
  return base == "C" || base == "POSIX";
}

// ll_CC.codeset@variant as the names gettext tries, most precise first.
std::vector<std::string> lookup_names(const std::string& locale) {
  const auto at = locale.find('@');
  const std::string variant = at == std::string::npos ? "" : locale.substr(at);
  std::string name = locale.substr(0, at);
  name = name.substr(0, name.find('.'));
  const std::string ll = name.substr(0, name.find('_'));
  std::vector<std::string> out;
  if (!variant.empty()) out.push_back(name + variant);
  out.push_back(name);
  if (ll != name) {
    if (!variant.empty()) out.push_back(ll + variant);
    out.push_back(ll);
  }
  return out;
}
}  // namespace

std::string choose_catalog(const LocaleEnv& env,
                           const std::function<bool(const std::string&)>& has_catalog) {
  std::string locale = !env.lc_all.empty()        ? env.lc_all
                       : !env.lc_messages.empty() ? env.lc_messages
                                                  : env.lang;
  // gettext passes LANGUAGE over in a C session, and so do we.
  if (locale.empty() || is_c_locale(locale)) return "";
  std::vector<std::string> wanted;
  std::stringstream list(env.language.empty() ? locale : env.language);
  for (std::string item; std::getline(list, item, ':');)
    if (!item.empty()) wanted.push_back(item);
  for (const auto& item : wanted) {
    if (is_c_locale(item)) return "";
    const auto names = lookup_names(item);
    for (const auto& name : names)
      if (has_catalog(name)) return name;
    if (names.back() == "ko") return "";  // the source language
  }
  return has_catalog("en") ? "en" : "";
}

}  // namespace lumbrex
