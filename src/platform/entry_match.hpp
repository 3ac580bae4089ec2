#pragma once
// Which desktop entry a program names by its app id (a Wayland app_id or an X class). Pure.
#include <string>
#include <string_view>
#include <vector>

namespace lumbrex::platform {

// The desktop entry ids an app id may name, most likely first: the id itself
// ("org.gnome.Calculator.desktop"), then lower-cased, as X classes are capitalised
// ("Gedit" → "gedit.desktop"). None for an id that cannot be an entry's name.
std::vector<std::string> entry_ids_for(std::string_view app_id);

// Whether an entry's StartupWMClass names this app id, case aside.
bool names_class(std::string_view startup_wm_class, std::string_view app_id);

}  // namespace lumbrex::platform
