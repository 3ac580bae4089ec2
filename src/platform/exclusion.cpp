#include "platform/exclusion.hpp"

namespace lumbrex::platform {

const char* exclusion_name(Exclusion e) {
  switch (e) {
    case Exclusion::gone:
      return "gone";
    case Exclusion::minimised:
      return "minimised";
    case Exclusion::other_desktop:
      return "other_desktop";
    case Exclusion::kept_above_or_below:
      return "kept_above_or_below";
    case Exclusion::not_normal_type:
      return "not_normal_type";
    case Exclusion::too_small:
      return "too_small";
    case Exclusion::no_owner:
      return "no_owner";
    case Exclusion::own_window:
      return "own_window";
    case Exclusion::no_owner_name:
      return "no_owner_name";
    case Exclusion::wayland_hidden:
      return "wayland_hidden";
    case Exclusion::extension_awaits_login:
      return "extension_awaits_login";
    case Exclusion::extension_out_of_date:
      return "extension_out_of_date";
    case Exclusion::extension_failed:
      return "extension_failed";
  }
  return "unknown";
}

}  // namespace lumbrex::platform
