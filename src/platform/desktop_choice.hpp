#pragma once
// Which desktop backend a run uses, from what its environment says. Pure: the environment and the
// root window's socket name are read elsewhere.
#include <optional>
#include <string>

#include "platform/exclusion.hpp"
#include "util/i18n.hpp"

namespace lumbrex::platform {

struct SessionEnv {
  std::string i3sock;           // I3SOCK
  std::string swaysock;         // SWAYSOCK
  std::string root_i3_socket;   // the I3_SOCKET_PATH property of the X root (what `i3
                                // --get-socketpath` reads)
  std::string session_type;     // XDG_SESSION_TYPE
  std::string wayland_display;  // WAYLAND_DISPLAY
  std::string display;          // DISPLAY
  // Whether the session bus has these compositors' names (asked only on a Wayland session
  // without an i3 socket): org.kde.KWin, org.gnome.Shell.
  bool kwin_on_bus = false;
  bool gnome_shell_on_bus = false;
};

enum class Backend { x11, i3ipc, kwin, gnome_shell };

struct DesktopChoice {
  Backend backend = Backend::x11;
  std::string socket;  // the i3 IPC socket, for Backend::i3ipc
  // A Wayland session whose compositor offers no interface of ours: only XWayland windows can be
  // seen and moved. The session type is named in the log.
  bool wayland_blind = false;
  // GNOME Shell on Wayland that does not run our extension, and why (extension_awaits_login:
  // the shell loads it at the next login; extension_out_of_date, extension_failed): the run is
  // blind as above until it does.
  std::optional<Exclusion> extension_trouble;
  std::string session_type;
  // Whether a key grab on the X root reaches us whatever window has the focus: not on Wayland,
  // where XWayland hears keys only while one of its own windows has it.
  bool keys_grabbable = true;
};

// sway's socket first (a sway session may inherit an I3SOCK), then i3's, then, on an X11 session
// only, the one the root window names (on Wayland any XWayland client may set it); on a Wayland
// session, KWin or GNOME Shell over D-Bus when the bus has them; else X11, which on a Wayland
// session sees XWayland windows only.
DesktopChoice choose_backend(const SessionEnv& env);

// The environment without a socket that turned out stale, refused or not our user's: the next
// choice goes on down the list.
void forget_socket(SessionEnv& env, const std::string& socket);

// What the settings window says in place of the jump-to-tab keys where they cannot be grabbed.
inline constexpr const char* kNoHotkeysNote =
    N_("이 데스크톱(Wayland)에서는 단축키를 쓸 수 없습니다 — 다른 프로그램이 포커스를 가지면 키가 "
       "전달되지 않습니다");

// The name of a backend for the log.
const char* backend_name(Backend b);

// The line the log's start names the choice with.
std::string choice_line(const DesktopChoice& c);

// What the bars say while GNOME Shell has yet to load our extension.
inline constexpr const char* kExtensionAwaitsLoginNote =
    N_("GNOME Shell 확장을 켰습니다 — 다음 로그인부터 Wayland 창도 탭이 됩니다 (지금은 XWayland로 "
       "실행된 "
       "프로그램만 탭이 됩니다)");

// What the bars say when GNOME Shell will not run our extension: its version is not one the
// extension names, or loading it failed.
inline constexpr const char* kExtensionOutOfDateNote =
    N_("GNOME Shell이 이 버전의 Lumbrex 확장을 지원하지 않는다고 합니다 — Lumbrex를 업데이트하세요 "
       "(지금은 XWayland로 실행된 프로그램만 탭이 됩니다)");
inline constexpr const char* kExtensionFailedNote =
    N_("GNOME Shell이 Lumbrex 확장을 불러오지 못했습니다 — 자세한 내용은 로그에 있습니다 (지금은 "
       "XWayland로 실행된 프로그램만 탭이 됩니다)");

// What the user is told on a session where other programs' windows cannot all be seen; none on
// a desktop that shows them all.
std::optional<std::string> blind_note(const DesktopChoice& c);

}  // namespace lumbrex::platform
