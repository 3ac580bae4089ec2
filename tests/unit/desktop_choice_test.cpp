#include "platform/desktop_choice.hpp"

#include <gtest/gtest.h>

namespace lumbrex::platform {
namespace {

TEST(DesktopChoice, PicksTheBackendTheSessionOffers) {
  struct Case {
    const char* what;
    SessionEnv env;
    Backend backend;
    std::string socket;
    bool blind;
    std::string session;
  };
  const Case cases[] = {
      {"plain X11", {.session_type = "x11", .display = ":0"}, Backend::x11, "", false, "x11"},
      {"no session type, no Wayland", {.display = ":0"}, Backend::x11, "", false, "x11"},
      {"i3 by its variable",
       {.i3sock = "/run/i3", .display = ":0"},
       Backend::i3ipc,
       "/run/i3",
       false,
       "x11"},
      {"i3 by its root property",
       {.root_i3_socket = "/tmp/i3/ipc", .display = ":0"},
       Backend::i3ipc,
       "/tmp/i3/ipc",
       false,
       "x11"},
      {"sway wins over an inherited I3SOCK",
       {.i3sock = "/run/i3",
        .swaysock = "/run/sway",
        .session_type = "wayland",
        .wayland_display = "wayland-1",
        .display = ":1"},
       Backend::i3ipc,
       "/run/sway",
       false,
       "wayland"},
      {"GNOME on Wayland",
       {.session_type = "wayland", .wayland_display = "wayland-0", .display = ":0"},
       Backend::x11,
       "",
       true,
       "wayland"},
      {"a Wayland display without a session type",
       {.wayland_display = "wayland-0", .display = ":0"},
       Backend::x11,
       "",
       true,
       "wayland"},
      {"KWin on Wayland",
       {.session_type = "wayland", .wayland_display = "wayland-0", .kwin_on_bus = true},
       Backend::kwin,
       "",
       false,
       "wayland"},
      {"GNOME Shell on Wayland",
       {.session_type = "wayland", .wayland_display = "wayland-0", .gnome_shell_on_bus = true},
       Backend::gnome_shell,
       "",
       false,
       "wayland"},
      {"KWin on X11 is an EWMH window manager",
       {.session_type = "x11", .display = ":0", .kwin_on_bus = true},
       Backend::x11,
       "",
       false,
       "x11"},
      {"the root property on Wayland is any XWayland client's to write",
       {.root_i3_socket = "/tmp/theirs",
        .session_type = "wayland",
        .wayland_display = "w",
        .kwin_on_bus = true},
       Backend::kwin,
       "",
       false,
       "wayland"},
      {"sway wins over a KWin name on the bus",
       {.swaysock = "/run/sway", .wayland_display = "w", .kwin_on_bus = true},
       Backend::i3ipc,
       "/run/sway",
       false,
       "wayland"},
      {"tty session type but a Wayland display",
       {.session_type = "tty", .wayland_display = "w"},
       Backend::x11,
       "",
       true,
       "tty"},
  };
  for (const Case& c : cases) {
    const DesktopChoice got = choose_backend(c.env);
    EXPECT_EQ(got.backend, c.backend) << c.what;
    EXPECT_EQ(got.socket, c.socket) << c.what;
    EXPECT_EQ(got.wayland_blind, c.blind) << c.what;
    EXPECT_EQ(got.session_type, c.session) << c.what;
  }
}

// A stale or refusing socket from the environment: the choice goes on down the list, to the
// Wayland note where nothing else is left.
TEST(DesktopChoice, ASocketThatFailsLeavesTheRestOfTheList) {
  SessionEnv env{.i3sock = "/run/i3", .swaysock = "/run/sway", .wayland_display = "w"};
  forget_socket(env, choose_backend(env).socket);
  EXPECT_EQ(choose_backend(env).socket, "/run/i3");
  forget_socket(env, "/run/i3");
  const DesktopChoice last = choose_backend(env);
  EXPECT_EQ(last.backend, Backend::x11);
  EXPECT_TRUE(last.wayland_blind) << "the bars say why Wayland windows are missing";
  env.gnome_shell_on_bus = true;
  EXPECT_EQ(choose_backend(env).backend, Backend::gnome_shell);
}

TEST(DesktopChoice, TheLogAndTheUserHearWhyWindowsAreMissing) {
  const DesktopChoice blind = choose_backend({.session_type = "wayland", .wayland_display = "w"});
  EXPECT_EQ(choice_line(blind).rfind("desktop backend: x11 session=wayland", 0), 0u)
      << choice_line(blind);
  ASSERT_TRUE(blind_note(blind));
  EXPECT_NE(blind_note(blind)->find("Wayland 창은 이 데스크톱에서 제어할 수 없습니다"),
            std::string::npos);

  const DesktopChoice i3 = choose_backend({.i3sock = "/run/i3"});
  EXPECT_EQ(choice_line(i3), "desktop backend: i3-ipc session=x11 socket=/run/i3");
  EXPECT_FALSE(blind_note(i3));
  EXPECT_FALSE(blind_note(choose_backend({.display = ":0"})));

  // GNOME Shell until our extension loads: the note says when the windows will come, or why
  // they will not.
  for (const auto& [trouble, note] : std::initializer_list<std::pair<Exclusion, const char*>>{
           {Exclusion::extension_awaits_login, kExtensionAwaitsLoginNote},
           {Exclusion::extension_out_of_date, kExtensionOutOfDateNote},
           {Exclusion::extension_failed, kExtensionFailedNote}}) {
    DesktopChoice gnome = blind;
    gnome.extension_trouble = trouble;
    EXPECT_EQ(blind_note(gnome), std::string(note)) << exclusion_name(trouble);
  }
}

// A root grab reaches us only on an X11 session: on Wayland (sway, or any other compositor)
// XWayland hears keys only while one of its own windows has the focus.
TEST(DesktopChoice, KeysAreGrabbedOnlyOnX11Sessions) {
  EXPECT_TRUE(choose_backend({.display = ":0"}).keys_grabbable);
  EXPECT_TRUE(choose_backend({.i3sock = "/run/i3", .session_type = "x11"}).keys_grabbable);
  EXPECT_FALSE(
      choose_backend({.swaysock = "/run/sway", .wayland_display = "wayland-1"}).keys_grabbable);
  EXPECT_FALSE(choose_backend({.session_type = "wayland", .display = ":0"}).keys_grabbable);
}

}  // namespace
}  // namespace lumbrex::platform
