#pragma once
// The managed windows as the desktop has them now, kept by X events instead of being read
// afresh for every question. A watch connection of its own listens to the root (client list,
// current desktop, window manager) and to every managed window and its frame (names, pid, type,
// state, desktop, frame and shadow extents; configure, map, unmap, destroy, reparent). Before it
// answers, the model makes one round trip on that connection: every change the server made before
// the question has then been seen, so a clean model answers exactly what a fresh read would, and a
// model that saw a change reads afresh. Any thread may ask.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/types.hpp"
#include "platform/x11/connection.hpp"
#include "platform/x11/window_facts.hpp"

namespace lumbrex::platform {

// What one fresh read gives: the list, and the outer frame of every managed client.
struct Snapshot {
  std::vector<WinInfo> windows;
  // The windows the list could show before their owners' names are looked at, front-most first.
  std::vector<Shown> shown;
  std::unordered_map<xcb_window_t, std::optional<Rect>> frames;
};

// A fresh read over this connection, model or not. `before_facts` runs once the managed windows
// are known and before anything about them is read (the model starts listening to them there).
// With known, the X-Resource answers are kept there between reads (read_windows), and only
// for the windows this read saw.
Snapshot read_snapshot(const X11& x,
                       const std::function<void(const DesktopFacts&)>& before_facts = {},
                       ClientPids* known = nullptr);

// The window list read from the X server now, model or not.
std::vector<WinInfo> list_windows_fresh();

namespace window_model {

// Called on the watch thread after the model changed, at most once per kNotifyGap; the model
// may have changed again since.
inline constexpr std::chrono::milliseconds kNotifyGap{16};
void set_listener(std::function<void()> on_change);

// Starts the watch thread once; later calls do nothing. Questions start it too.
void start();

// None while the model cannot answer (no display, or the thread could not start): read afresh.
std::optional<std::vector<WinInfo>> windows();
std::optional<std::vector<Shown>> shown();
// The frame of a managed client: outer none when the window is not one the model knows.
std::optional<std::optional<Rect>> frame(xcb_window_t id);

struct Counters {
  std::uint64_t fresh_reads = 0;    // answers that needed a read
  std::uint64_t clean_answers = 0;  // answers from what the model held
  std::uint64_t notifications = 0;  // listener calls
  std::uint64_t reconnects = 0;     // watch connections opened after the first
};
Counters counters();

}  // namespace window_model
}  // namespace lumbrex::platform
