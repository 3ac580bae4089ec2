#include "platform/desktop_choice.hpp"

#include "util/i18n.hpp"

namespace lumbrex::platform {

DesktopChoice choose_backend(const SessionEnv& env) {
  DesktopChoice c;
  const bool wayland = env.session_type == "wayland" || !env.wayland_display.empty();
  c.session_type = !env.session_type.empty() ? env.session_type : wayland ? "wayland" : "x11";
  c.keys_grabbable = !wayland;
  for (const std::string* socket : {&env.swaysock, &env.i3sock, &env.root_i3_socket}) {
    if (socket->empty() || (wayland && socket == &env.root_i3_socket)) continue;
    c.backend = Backend::i3ipc;
    c.socket = *socket;
    return c;
  }
  // On X11 both are ordinary EWMH window managers, which the X11 backend drives fully.
  if (wayland && env.kwin_on_bus) {
    c.backend = Backend::kwin;
    return c;
  }
  if (wayland && env.gnome_shell_on_bus) {
    c.backend = Backend::gnome_shell;
    return c;
  }
  c.wayland_blind = wayland;
  return c;
}

void forget_socket(SessionEnv& env, const std::string& socket) {
  for (std::string* s : {&env.swaysock, &env.i3sock, &env.root_i3_socket})
    if (*s == socket) s->clear();
}

const char* backend_name(Backend b) {
  switch (b) {
    case Backend::i3ipc:
      return "i3-ipc";
    case Backend::kwin:
      return "kwin";
    case Backend::gnome_shell:
      return "gnome-shell";
    case Backend::x11:
      break;
  }
  return "x11";
}

std::string choice_line(const DesktopChoice& c) {
  std::string line =
      std::string("desktop backend: ") + backend_name(c.backend) + " session=" + c.session_type;
  if (c.backend == Backend::i3ipc) line += " socket=" + c.socket;
  if (c.wayland_blind)
    line += " — Wayland 세션에 창 제어 인터페이스가 없어 XWayland 창만 탭이 됩니다";
  return line;
}

std::optional<std::string> blind_note(const DesktopChoice& c) {
  if (!c.wayland_blind) return std::nullopt;
  if (c.extension_trouble == Exclusion::extension_awaits_login) return _(kExtensionAwaitsLoginNote);
  if (c.extension_trouble == Exclusion::extension_out_of_date) return _(kExtensionOutOfDateNote);
  if (c.extension_trouble == Exclusion::extension_failed) return _(kExtensionFailedNote);
  return _(
      "Wayland 창은 이 데스크톱에서 제어할 수 없습니다 — XWayland로 실행된 프로그램만 탭이 "
      "됩니다");
}

}  // namespace lumbrex::platform
