#pragma once
// What KWin's scripts tell us, decoded: the watching script's report of the windows and screens,
// and an operation's answer. Pure: the text comes over D-Bus elsewhere. Everything in a report
// is outside text and is checked here, once.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/listing.hpp"
#include "platform/screen_geometry.hpp"
#include "platform/types.hpp"
#include "util/result.hpp"

namespace lumbrex::platform::kwin {

// One window as KWin manages it.
struct Window {
  std::string uuid;          // KWin's internalId
  std::uint32_t x11_id = 0;  // the X window of an XWayland window; 0 for a Wayland one
  std::string caption;
  std::string resource_class;
  std::string desktop_file;  // the desktop entry KWin names for it, without ".desktop"
  std::uint32_t pid = 0;
  Rect frame;
  bool minimized = false;
  bool normal = true;  // an ordinary or dialog window (not a dock, menu, notification...)
  bool on_current_desktop = true;  // its virtual desktop and activity are the shown ones
  bool kept_above_or_below = false;
  bool active = false;
  bool moveable = true;
  bool resizeable = true;
  bool closeable = true;
};

struct Report {
  std::vector<Window> windows;      // front-most first
  std::vector<ScreenInfo> screens;  // in KWin's order; ids are the screens' indexes
  // The id of the screen first in KWin's output order (its primary), when the script can tell.
  std::optional<std::uint32_t> primary;
};

// The watching script's report: {"windows":[...], "screens":[...]} (see scripts.cpp for the
// fields). A window without a usable id or frame is left out; a report that is no such object,
// or whose windows are all left out, is an error.
Result<Report> decode_report(std::string_view text);

// An operation's answer: {"token":N, "error":"..."} or {"token":N, "frame":{x,y,w,h}}.
struct Answer {
  std::uint64_t token = 0;
  std::optional<std::string> error;  // what KWin refused, in the script's words
  std::optional<Rect> frame;         // the target's frame read back after the change
};
Result<Answer> decode_answer(std::string_view text);

// The facts the list's rules ask of a KWin window that the pages know as hwnd.
SeenWindow seen_of(std::int64_t hwnd, const Window& w);

// Stable int64 window ids for KWin's UUIDs: an XWayland window keeps its X id (the layers above
// know our own bars by theirs); a Wayland one gets a number above every X id, kept for as long
// as the window exists.
class Ids {
 public:
  static constexpr std::int64_t kWaylandBase = std::int64_t{1} << 32;
  std::int64_t of(const Window& w);
  // Forgets the windows not in the list.
  void keep_only(const std::vector<Window>& now);

 private:
  std::unordered_map<std::string, std::int64_t> by_uuid_;
  std::int64_t next_ = kWaylandBase;
};

}  // namespace lumbrex::platform::kwin
