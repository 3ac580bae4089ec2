#pragma once
// Native menus and the one application-wide stream of menu events: every chosen item of every
// menu (context menus over a window, the tray's menu) is handed by its id to every listener.
// Main thread only.
#include <functional>
#include <string>
#include <vector>

#include "util/result.hpp"

typedef struct _GtkWindow GtkWindow;
typedef struct _GtkWidget GtkWidget;

namespace lumbrex::shell {

struct MenuEntry {
  std::string id;
  std::string label;
  bool separator = false;
};

using MenuListener = std::function<void(const std::string& id)>;
void add_menu_listener(MenuListener listener);

// Hands a chosen item's id to every listener, in the order they were added.
void deliver_menu_event(const std::string& id);

// A GtkMenu of the entries, shown and floating; choosing an entry delivers its id.
GtkWidget* build_menu(const std::vector<MenuEntry>& entries);

// Pops a context menu up over the window at the pointer; choosing an entry delivers its id.
// Fails when the window has no X window yet or no pointer can be found.
Status popup_menu_at_pointer(GtkWindow* window, const std::vector<MenuEntry>& entries);

}  // namespace lumbrex::shell
