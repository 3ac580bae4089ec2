#include "shell/hotkeys.hpp"

#include <gtk/gtk.h>

#include <optional>
#include <utility>

#include "logger/log.hpp"
#include "platform/desktop.hpp"
#include "platform/desktop_choice.hpp"
#include "shell/events.hpp"
#include "shell/policy.hpp"
#include "shell/windows.hpp"
#include "util/i18n.hpp"

// Last: Xlib defines macros (Status, Bool) that would rename names in the headers above.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

namespace lumbrex::shell {
namespace {

struct Grabbed {
  KeyCode keycode;
  HotkeyAction action;
};

struct HotkeyState {
  std::optional<HotkeyModifier> modifier;  // none: nothing grabbed
  unsigned num_lock = Mod2Mask;
  std::vector<Grabbed> keys;
  bool filtering = false;
  // The refusal last logged. The bar and the settings window both grab at start, and a grab
  // that meets the same refusal again has nothing new to say.
  std::vector<std::string> logged_refusal;
  bool logged_unavailable = false;
};
HotkeyState g_hot;

Display* xdisplay() {
  GdkDisplay* d = gdk_display_get_default();
  return d && GDK_IS_X11_DISPLAY(d) ? gdk_x11_display_get_xdisplay(d) : nullptr;
}

// Num Lock is a modifier bit that the keyboard map assigns; Mod2 is only the usual choice.
unsigned num_lock_mask(Display* d) {
  unsigned mask = 0;
  KeyCode num_lock = XKeysymToKeycode(d, XK_Num_Lock);
  if (XModifierKeymap* map = XGetModifierMapping(d)) {
    for (int m = 0; m < 8 && num_lock; ++m)
      for (int k = 0; k < map->max_keypermod; ++k)
        if (map->modifiermap[m * map->max_keypermod + k] == num_lock) mask = 1u << m;
    XFreeModifiermap(map);
  }
  return mask ? mask : Mod2Mask;
}

// The bar that was last clicked or focused, while it is still open; else the main bar.
std::string active_bar() {
  auto label = last_active_label();
  if (label && is_bar_label(*label) && find_window(*label)) return *label;
  return "main";
}

GdkFilterReturn on_root_event(GdkXEvent* native, GdkEvent*, gpointer) {
  const auto* e = static_cast<XEvent*>(native);
  if (e->type != KeyPress || !g_hot.modifier) return GDK_FILTER_CONTINUE;
  if (!state_matches(e->xkey.state, *g_hot.modifier, g_hot.num_lock)) return GDK_FILTER_CONTINUE;
  for (const Grabbed& k : g_hot.keys) {
    if (k.keycode != e->xkey.keycode) continue;
    nlohmann::json payload = k.action.index ? nlohmann::json{{"index", k.action.index}}
                                            : nlohmann::json{{"step", k.action.step}};
    events::deliver("hotkey", payload, active_bar());
    return GDK_FILTER_REMOVE;
  }
  return GDK_FILTER_CONTINUE;
}

void ungrab(Display* d, Window root, KeyCode code) {
  for (unsigned locks : lock_variants(g_hot.num_lock))
    XUngrabKey(d, code, modifier_mask(*g_hot.modifier) | locks, root);
}

}  // namespace

std::optional<std::string> hotkeys_unavailable() {
  if (platform::desktop_grabs_keys()) return std::nullopt;
  if (!std::exchange(g_hot.logged_unavailable, true))
    logger::log_line("INFO",
                     "hotkeys not grabbed: a Wayland session gives XWayland keys only while one "
                     "of its windows has the focus");
  return _(platform::kNoHotkeysNote);
}

std::vector<std::string> grab_hotkeys(HotkeyModifier modifier) {
  release_hotkeys();
  Display* d = xdisplay();
  if (!d) return {};
  GdkDisplay* display = gdk_display_get_default();
  Window root = DefaultRootWindow(d);
  g_hot.modifier = modifier;
  g_hot.num_lock = num_lock_mask(d);
  std::vector<std::string> refused;
  for (const HotkeyKey& key : hotkey_keys()) {
    KeyCode code = XKeysymToKeycode(d, key.keysym);
    if (!code) continue;  // a keyboard without the key
    gdk_x11_display_error_trap_push(display);
    for (unsigned locks : lock_variants(g_hot.num_lock))
      XGrabKey(d, code, modifier_mask(modifier) | locks, root, False, GrabModeAsync, GrabModeAsync);
    if (gdk_x11_display_error_trap_pop(display) != 0) {
      // Half a key is worse than none: the variants that were free go back too.
      gdk_x11_display_error_trap_push(display);
      ungrab(d, root, code);
      gdk_x11_display_error_trap_pop_ignored(display);
      refused.push_back(key_label(modifier, key));
      continue;
    }
    g_hot.keys.push_back({code, key.action});
  }
  if (!g_hot.filtering) {
    gdk_window_add_filter(gdk_get_default_root_window(), on_root_event, nullptr);
    g_hot.filtering = true;
  }
  if (!refused.empty() && refused != g_hot.logged_refusal) {
    g_hot.logged_refusal = refused;
    std::string line = "hotkeys held by another program: ";
    for (std::size_t i = 0; i < refused.size(); ++i) line += (i ? ", " : "") + refused[i];
    logger::log_line("WARN", line);
  }
  return refused;
}

void release_hotkeys() {
  Display* d = xdisplay();
  if (d && g_hot.modifier) {
    GdkDisplay* display = gdk_display_get_default();
    gdk_x11_display_error_trap_push(display);
    for (const Grabbed& k : g_hot.keys) ungrab(d, DefaultRootWindow(d), k.keycode);
    XFlush(d);
    gdk_x11_display_error_trap_pop_ignored(display);
  }
  g_hot.keys.clear();
  g_hot.modifier.reset();
}

}  // namespace lumbrex::shell
