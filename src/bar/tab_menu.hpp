#pragma once
// A tab's context menu: new instances of the tab's program, with ready-made arguments (a new or
// private browser window, a new editor window). The page decides the items; this side shows
// them at the pointer, remembers what each one launches and launches it when chosen.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "bar/caller.hpp"
#include "util/result.hpp"

namespace lumbrex::bar {

struct MenuSpec {
  std::string label;
  std::string args;    // separated by white space
  bool admin = false;  // nothing here runs with other rights: launched like any other item
  bool sep = false;
};

struct TabMenuAction {
  std::string id;
  std::string path;
  std::string args;
};

// "tabmenu_" + the item's index in the list as sent, separators counted.
std::string tab_menu_id(std::size_t index);
// Whether a menu event belongs to a tab menu.
bool is_tab_menu_id(std::string_view id);

// args cut at white space, empty pieces dropped.
std::vector<std::string> split_args(std::string_view args);

// Replaces the table of what the newest menu's items launch, so that only its ids act.
// Returns the entries made (one per non-separator item).
std::vector<TabMenuAction> remember_tab_menu(const std::string& path,
                                             const std::vector<MenuSpec>& items);

// Checks the calling bar, remembers the items and pops the menu up at the pointer over the bar.
// Main thread.
Status show_tab_menu(const Caller& bar, const std::string& path,
                     const std::vector<MenuSpec>& items);

// Launches what the newest menu's item with this id stands for. False when no item has the id.
bool handle_tab_menu_event(const std::string& id);

}  // namespace lumbrex::bar
