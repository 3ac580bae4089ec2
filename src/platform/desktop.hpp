#pragma once
// The desktop that manages other programs' windows, behind one interface. Four backends answer
// it: X11/EWMH on any X server and for XWayland windows (x11/), the i3 IPC on i3 and sway
// (i3ipc/), KWin's scripts over D-Bus (kwin/) and our GNOME Shell extension over D-Bus (gnome/).
// One is chosen at start-up (choice/, by the rules of desktop_choice.hpp) and used for the rest
// of the run; the layers above only see the free functions of windows.hpp, control.hpp,
// placement.hpp, screens.hpp, reserve.hpp and diagnosis.hpp, which ask it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/diagnosis.hpp"
#include "platform/screen_geometry.hpp"
#include "platform/types.hpp"
#include "util/result.hpp"

namespace lumbrex::platform {

// A display's top strip held for a docked bar, thick pixels high.
struct Strip {
  ScreenInfo display;
  double thick = 0;
};

// Every method may be called from any thread. The main thread never waits on the desktop's peer
// (a compositor that hangs, or answers a byte a second, must not freeze the bars):
// - Reads (controllable, windows, checked_windows, shown, frame, owner, describe, screens)
//   answer from the copy the backend keeps current from a thread of its own, and never wait on
//   the peer: the X11 live model follows the X events, the i3 IPC tree is read again after each
//   burst of events and after each command, KWin's scripts report every change, and GNOME
//   Shell's list and work areas are read again at each Changed. A copy whose read failed is that
//   failure (checked_windows fails), never an empty desktop. The one wait a caller may see is the
//   first copy's, read while the backend opens. X11 reads the X server, as GTK itself does.
// - Operations (diagnose, read_again, place_below, put_back, request_close, minimize,
//   minimize_all, keep_strips) may wait on the peer, each up to its deadline, and never run on the
//   main thread; the one exception is the strips given back at exit (stop_reserve_watch).
class Desktop {
 public:
  virtual ~Desktop() = default;

  // The backend's name for the log: "x11", "i3-ipc".
  virtual std::string name() const = 0;
  // Starts the live model; on_change runs on a thread of the backend's after the windows or the
  // desktop changed (coalesced, at most once per frame).
  virtual void watch(std::function<void()> on_change) = 0;
  // Whether other programs' windows can be driven now (the connection is open).
  virtual bool controllable() = 0;

  // The window list: front-most first, ordinary windows of other processes on screen.
  virtual std::vector<WinInfo> windows() = 0;
  // The same, or why it cannot be read now (its interface is away for a while, which is not the
  // same as no windows): the list command then fails, so that the pages keep the tabs they have
  // instead of taking a failed read for a desktop without windows.
  virtual Result<std::vector<WinInfo>> checked_windows() { return windows(); }
  // The same windows with their frames, whatever their owners' names.
  virtual std::vector<Shown> shown() = 0;
  // The visible frame of one window, on screen or not; none when it cannot be read.
  virtual std::optional<Rect> frame(std::int64_t hwnd) = 0;
  // The owning process of a window that still exists.
  virtual std::optional<std::uint32_t> owner(std::int64_t hwnd) = 0;
  // "title='…' owner='…' pid=N", or "(not a window)".
  virtual std::string describe(std::int64_t hwnd) = 0;
  // Why each managed window is or is not in the list.
  virtual std::vector<WindowDiagnosis> diagnose() = 0;
  // Reads the copy again now, for an operation that must start from the frames as they are: a
  // change may not have reached the copy yet (i3 tells nothing when a floating window is moved,
  // GNOME Shell's Changed comes after the move). X11's model and KWin's reports need no second
  // look.
  virtual void read_again() {}

  // Puts target below the bar's frame (below_geometry.hpp); activate restores, raises and
  // focuses it. Returns once the desktop carried the change out.
  virtual Status place_below(std::int64_t target, const Rect& bar, bool activate,
                             const std::string& size_mode, const std::string& align) = 0;
  // Gives a placed window back the place it had before its first placement.
  virtual Status put_back(std::int64_t hwnd, const Rect& place) = 0;
  // Asks the window to close; fails with the text the page shows.
  virtual Status request_close(std::int64_t hwnd) = 0;
  virtual void minimize(std::int64_t hwnd) = 0;
  virtual void minimize_all(const std::vector<std::int64_t>& hwnds) = 0;

  // The monitors with their work areas, the primary first; from the copy, like the windows.
  virtual std::vector<ScreenInfo> screens() = 0;
  // The strips held now (empty: none). Called by the reservation watcher at every tick and once
  // more at exit with none: a backend keeps other windows out of them its own way.
  virtual void keep_strips(const std::vector<Strip>& held) = 0;
  // One of our own windows (hwnd: its X id) is to be at frame, in root pixels, as we asked the X
  // server. sway follows no X move of a floating window and knows no place asked before the
  // window showed: it hears both through its own interface. X11 needs nothing more. An empty
  // frame only names the window ours, where it asked to be. Every window of ours is named here
  // once it has its X id: the i3 IPC backend knows our windows by these ids alone. Returns at
  // once (the bars call it on the main thread): what it asks of the peer runs elsewhere.
  virtual void place_own(std::int64_t hwnd, const Rect& frame) = 0;
};

// The backend of this run, chosen from the environment on first use.
Desktop& desktop();
// Chooses the backend now, if nothing has asked for it yet; at start-up. The choice is logged
// once, when it is made ("desktop backend: …").
void choose_desktop();

// What the user is told when this desktop hides some programs' windows from us (a Wayland
// session without an interface of ours); none elsewhere.
std::optional<std::string> desktop_blind_note();

// Why the session's compositor does not run our extension (GNOME Shell): it has yet to load it
// at the next login, or will not; the note above says which. none when it runs it or has none.
std::optional<Exclusion> desktop_extension_trouble();

// Whether the jump-to-tab keys can be grabbed on this desktop (not on a Wayland session).
bool desktop_grabs_keys();

// Runs on_note with that text whenever the window list comes back empty on such a session, so
// that the bars can say why no tab shows.
void on_blind_empty_list(std::function<void(const std::string&)> on_note);
// The list command's half of it: called with every list it answers.
void note_if_blind(const std::vector<WinInfo>& listed);

// Runs on_change after the desktop's windows changed (the windows-changed push).
void watch_windows(std::function<void()> on_change);

}  // namespace lumbrex::platform
