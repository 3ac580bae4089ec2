#include "platform/desktop.hpp"

#include <gio/gio.h>

#include <cstdlib>
#include <mutex>

#include "logger/log.hpp"
#include "platform/desktop_choice.hpp"
#include "platform/gnome/desktop.hpp"
#include "platform/gnome/enable.hpp"
#include "platform/i3ipc/desktop.hpp"
#include "platform/kwin/desktop.hpp"
#include "platform/x11/connection.hpp"
#include "platform/x11/desktop.hpp"

namespace lumbrex::platform {
namespace {

struct Chosen {
  std::mutex mu;
  std::unique_ptr<Desktop> desktop;
  std::function<void()> on_change;
};
// Never destroyed: worker threads may still ask while the process exits.
Chosen& chosen() {
  static auto* c = new Chosen;
  return *c;
}

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The socket i3 names on the root window, which is how `i3 --get-socketpath` finds it.
std::string root_i3_socket() {
  auto x = x11();
  if (!x) return "";
  auto atom_c = xcb_intern_atom(x->conn(), 1, 14, "I3_SOCKET_PATH");
  XReply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(x->conn(), atom_c, nullptr));
  if (!atom || atom->atom == XCB_ATOM_NONE) return "";
  auto value = bytes8(property_reply(*x, get_property(*x, x->root(), atom->atom, 256)).get());
  return value.value_or("");
}

// Whether a name has an owner on the session bus; false when there is no bus.
bool on_session_bus(const char* name) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    g_clear_error(&error);
    return false;
  }
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr,
      &error);
  g_object_unref(bus);
  if (!reply) {
    g_clear_error(&error);
    return false;
  }
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned;
}

bool is_wayland(const SessionEnv& e) {
  return e.session_type == "wayland" || !e.wayland_display.empty();
}

SessionEnv session_env() {
  SessionEnv e{.i3sock = env("I3SOCK"),
               .swaysock = env("SWAYSOCK"),
               .session_type = env("XDG_SESSION_TYPE"),
               .wayland_display = env("WAYLAND_DISPLAY"),
               .display = env("DISPLAY")};
  // Any XWayland client may write the root window's properties: the property names i3's socket
  // on an X11 session only.
  if (!is_wayland(e) && e.i3sock.empty() && e.swaysock.empty()) e.root_i3_socket = root_i3_socket();
  return e;
}

// Asked only once no i3 socket answered.
void ask_bus(SessionEnv& e) {
  if (!is_wayland(e)) return;
  e.kwin_on_bus = on_session_bus("org.kde.KWin");
  e.gnome_shell_on_bus = on_session_bus("org.gnome.Shell");
}

DesktopChoice g_choice;

// Why the GNOME Shell backend could not be opened, as the diagnosis and the note say it.
std::optional<Exclusion> trouble(const std::string& why) {
  const auto t = gnome::trouble_of(why);
  if (!t) return std::nullopt;
  switch (*t) {
    case gnome::Trouble::awaits_login:
      return Exclusion::extension_awaits_login;
    case gnome::Trouble::out_of_date:
      return Exclusion::extension_out_of_date;
    case gnome::Trouble::load_failed:
      return Exclusion::extension_failed;
  }
  return std::nullopt;
}

// Called with the lock held.
std::unique_ptr<Desktop> make_desktop() {
  SessionEnv env = session_env();
  // The bus is asked only once no i3 socket is left to try.
  auto choose = [&env] {
    DesktopChoice c = choose_backend(env);
    if (c.backend != Backend::i3ipc) {
      ask_bus(env);
      c = choose_backend(env);
    }
    return c;
  };
  g_choice = choose();
  // A socket left behind by an ended window manager, or one that is not our user's: the choice
  // goes on down the list without it.
  while (g_choice.backend == Backend::i3ipc) {
    auto i3 = i3ipc::open_desktop(g_choice.socket);
    if (i3) {
      // Whoever asks first (placing our first window may), the choice is told once.
      logger::log_line("INFO", choice_line(g_choice));
      return std::move(*i3);
    }
    forget_socket(env, g_choice.socket);
    const DesktopChoice next = choose();
    logger::log_line("WARN", "i3 IPC socket " + g_choice.socket + " unusable (" + i3.error() +
                                 "); using " + backend_name(next.backend));
    g_choice = next;
  }
  logger::log_line("INFO", choice_line(g_choice));
  if (g_choice.backend == Backend::kwin || g_choice.backend == Backend::gnome_shell) {
    auto opened = g_choice.backend == Backend::kwin ? kwin::open_desktop() : gnome::open_desktop();
    if (opened) return std::move(*opened);
    // The bars still work with what XWayland shows.
    logger::log_line("WARN", std::string(backend_name(g_choice.backend)) + " unusable (" +
                                 opened.error() + "); using x11, XWayland windows only");
    if (g_choice.backend == Backend::gnome_shell)
      g_choice.extension_trouble = trouble(opened.error());
    g_choice.backend = Backend::x11;
    g_choice.wayland_blind = true;
  }
  return std::make_unique<X11Desktop>();
}

Desktop& ensure() {
  auto& c = chosen();
  std::lock_guard lock(c.mu);
  if (!c.desktop) {
    c.desktop = make_desktop();
    if (c.on_change) c.desktop->watch(c.on_change);
  }
  return *c.desktop;
}

}  // namespace

Desktop& desktop() { return ensure(); }

void choose_desktop() { ensure(); }

void watch_windows(std::function<void()> on_change) {
  Desktop& d = desktop();
  {
    auto& c = chosen();
    std::lock_guard lock(c.mu);
    c.on_change = on_change;
  }
  d.watch(std::move(on_change));
}

namespace {
std::mutex g_note_mu;
std::function<void(const std::string&)> g_on_note;
}  // namespace

void on_blind_empty_list(std::function<void(const std::string&)> on_note) {
  std::lock_guard lock(g_note_mu);
  g_on_note = std::move(on_note);
}

void note_if_blind(const std::vector<WinInfo>& listed) {
  if (!listed.empty()) return;
  auto note = desktop_blind_note();
  if (!note) return;
  std::function<void(const std::string&)> f;
  {
    std::lock_guard lock(g_note_mu);
    f = g_on_note;
  }
  if (f) f(*note);
}

bool desktop_grabs_keys() {
  desktop();
  return g_choice.keys_grabbable;
}

std::optional<std::string> desktop_blind_note() {
  desktop();
  return blind_note(g_choice);
}

std::optional<Exclusion> desktop_extension_trouble() {
  desktop();
  return g_choice.extension_trouble;
}

}  // namespace lumbrex::platform
