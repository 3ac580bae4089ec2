#pragma once
// A tab's context menu: new instances of the tab's program, with ready-made arguments (a new or
// private browser window, a new editor window). The page decides those items; this side adds
// "put the window back where it was" when it knows the window's earlier place, shows the menu at
// the pointer, remembers what each item does and does it when chosen.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bar/caller.hpp"
#include "util/i18n.hpp"
#include "util/result.hpp"

namespace lumbrex::bar {

struct MenuSpec {
  std::string label;
  std::string args;    // separated by white space
  bool admin = false;  // nothing here runs with other rights: launched like any other item
  bool sep = false;
  bool put_back = false;  // only this side adds it: a page cannot name it
};

struct TabMenuAction {
  std::string id;
  std::string path;
  std::string args;
  std::optional<std::int64_t> put_back;  // the window to put back, in place of a launch
};

// One line of a menu as it is shown: its id comes back to handle_tab_menu_event when chosen.
struct MenuLine {
  std::string id;
  std::string label;
  bool separator = false;
};

// Shows a menu over the window at the pointer. The floor that owns the desktop's menus hands it
// over at start-up; until then a tab menu shows nothing, as a menu that cannot be shown does.
using PopupAtPointer = std::function<Status(void* window, const std::vector<MenuLine>& lines)>;
void set_menu_popup(PopupAtPointer popup);

inline constexpr const char* kPutBackLabel = N_("원래 위치로 되돌리기");

// items, followed by a separator and the put-back item when the window has an earlier place.
std::vector<MenuSpec> with_put_back(std::vector<MenuSpec> items, bool has_earlier_place);

// "tabmenu_" + the item's index in the list as sent, separators counted.
std::string tab_menu_id(std::size_t index);
// Whether a menu event belongs to a tab menu.
bool is_tab_menu_id(std::string_view id);

// args cut at white space, empty pieces dropped.
std::vector<std::string> split_args(std::string_view args);

// Replaces the table of what the newest menu's items do, so that only its ids act. hwnd is the
// tab's window, which a put-back item acts on. Returns the entries made (one per non-separator
// item).
std::vector<TabMenuAction> remember_tab_menu(const std::string& path, std::int64_t hwnd,
                                             const std::vector<MenuSpec>& items);

// Checks the calling bar, adds the put-back item when hwnd has an earlier place, remembers the
// items and pops the menu up at the pointer over the bar.
Status show_tab_menu(const Caller& bar, const std::string& path, std::int64_t hwnd,
                     const std::vector<MenuSpec>& items);

// Does what the newest menu's item with this id stands for. False when no item has the id.
bool handle_tab_menu_event(const std::string& id);

}  // namespace lumbrex::bar
