#include "accessible_menu.hpp"

#include <atspi/atspi.h>

#include <cstdlib>
#include <string_view>

namespace lumbrex::testing {
namespace {

// The bus answers; a failed call reads as nothing there.
template <typename T>
T checked(T value, GError* error, T none) {
  if (!error) return value;
  g_error_free(error);
  return none;
}

AtspiRole role_of(AtspiAccessible* a) {
  GError* e = nullptr;
  return checked(atspi_accessible_get_role(a, &e), e, ATSPI_ROLE_INVALID);
}

bool showing(AtspiAccessible* a) {
  AtspiStateSet* states = atspi_accessible_get_state_set(a);
  if (!states) return false;
  const bool is = atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
  g_object_unref(states);
  return is;
}

template <typename F>
void each_child(AtspiAccessible* a, F f) {
  GError* e = nullptr;
  const int n = checked(atspi_accessible_get_child_count(a, &e), e, 0);
  for (int i = 0; i < n; ++i) {
    GError* ce = nullptr;
    AtspiAccessible* child = atspi_accessible_get_child_at_index(a, i, &ce);
    if (ce) g_error_free(ce);
    if (!child) continue;
    f(child);
    g_object_unref(child);
  }
}

void collect_items(AtspiAccessible* a, std::vector<std::string>& out) {
  switch (role_of(a)) {
    case ATSPI_ROLE_MENU_ITEM:
    case ATSPI_ROLE_CHECK_MENU_ITEM:
    case ATSPI_ROLE_RADIO_MENU_ITEM:
      if (showing(a)) {
        GError* e = nullptr;
        gchar* name = atspi_accessible_get_name(a, &e);
        if (e) g_error_free(e);
        if (name) out.emplace_back(name);
        g_free(name);
      }
      return;
    default:
      each_child(a, [&](AtspiAccessible* child) { collect_items(child, out); });
  }
}

}  // namespace

bool accessibility_on() {
  const char* off = std::getenv("NO_AT_BRIDGE");
  return !off || std::string_view(off) != "1";
}

std::vector<std::string> shown_menu_items(pid_t pid) {
  static const bool ready = atspi_init() >= 0;
  std::vector<std::string> out;
  if (!ready) return out;
  AtspiAccessible* desktop = atspi_get_desktop(0);
  if (!desktop) return out;
  each_child(desktop, [&](AtspiAccessible* app) {
    GError* e = nullptr;
    if (checked(atspi_accessible_get_process_id(app, &e), e, 0u) != static_cast<guint>(pid)) return;
    // A popup menu is a window of its own; the bars' web views are left unwalked.
    each_child(app, [&](AtspiAccessible* window) {
      if (role_of(window) == ATSPI_ROLE_WINDOW && showing(window)) collect_items(window, out);
    });
  });
  g_object_unref(desktop);
  return out;
}

}  // namespace lumbrex::testing
