#pragma once
// The items of a tab menu as the page sends them.
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "bar/tab_menu.hpp"

namespace lumbrex::commands {

// Each object of items as a MenuSpec: a missing field takes its default, other keys are ignored,
// a field of the wrong type throws ArgError (the page sees which).
std::vector<bar::MenuSpec> menu_specs(std::string_view command, std::string_view key,
                                      const nlohmann::json& items);

}  // namespace lumbrex::commands
