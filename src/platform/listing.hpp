#pragma once
// The window list's rules, written once for every backend. A backend reads what its compositor
// tells of each window (SeenWindow) and nothing more; which windows are tabs, what each tab says
// and why a window is not one are decided here, so that the list reads the same on every desktop.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/diagnosis.hpp"
#include "platform/exclusion.hpp"
#include "platform/process_info.hpp"
#include "platform/types.hpp"

namespace lumbrex::platform {

// One window as the compositor told of it.
struct SeenWindow {
  std::int64_t hwnd = 0;   // the number the pages know it by
  std::uint32_t x_id = 0;  // its X id when it is an X (or XWayland) window, else 0
  std::string title;
  std::uint32_t pid = 0;  // 0: no one knows
  std::string app_id;     // the Wayland app id, else the X class
  Rect frame;
  bool on_current_desktop = true;
  bool minimised = false;
  bool kept_above_or_below = false;
  bool normal_type = true;  // an ordinary window or a dialog; not a dock, toolbar, utility ...
};

// The first rule of the list the window fails, none when it passes them all (the owner's name
// aside, which list_entry checks). In the X11 backend's order, so that a diagnosis gives the same
// reason everywhere.
std::optional<Exclusion> exclusion(const SeenWindow& w, std::uint32_t own_pid);

// The tab of a window that passed the rules: its owner's name from /proc, else its class or app
// id; a blank title shows that name. None when no name is left to show.
std::optional<WinInfo> list_entry(std::int64_t hwnd, const std::string& title, std::uint32_t pid,
                                  const std::string& app_id, const ProcessInfo& owner);

// What the seam answers from a backend's windows, front-most first as given.
std::vector<WinInfo> listed(std::span<const SeenWindow> all, std::uint32_t own_pid);
// The listable X windows with their frames, whatever their owners' names.
std::vector<Shown> shown_of(std::span<const SeenWindow> all, std::uint32_t own_pid);
std::vector<WindowDiagnosis> diagnosed(std::span<const SeenWindow> all, std::uint32_t own_pid);
// "title='…' owner='…' pid=N", or "(not a window)".
std::string described(const SeenWindow* w);

}  // namespace lumbrex::platform
