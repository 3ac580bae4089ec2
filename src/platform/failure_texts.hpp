#pragma once
// What the pages show when an operation on another program's window fails, the same on every
// desktop, and the numbers and rectangles those texts and the log lines around them are written
// with.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/types.hpp"
#include "util/i18n.hpp"

namespace lumbrex::platform {

inline constexpr const char* kWindowNotFound = N_("대상 창을 찾을 수 없습니다");
inline constexpr const char* kWindowGone = N_("대상 창이 이미 닫혔습니다");
// A close that was not carried out: the window takes no WM_DELETE_WINDOW (asking the desktop
// would kill its program), or the request did not go out or was refused.
inline constexpr const char* kCloseFailed = N_("창을 닫지 못했습니다");
// The window is there but the desktop would not do what was asked, and why.
inline std::string not_controllable(std::string_view why) {
  return fill(_("대상 창을 제어할 수 없습니다: %s"), std::string(why));
}

inline std::string num(std::int64_t v) { return std::to_string(v); }

// "(x,y wxh)".
inline std::string rect_text(const Rect& r) {
  return "(" + num(r.x) + "," + num(r.y) + " " + num(r.w) + "x" + num(r.h) + ")";
}

}  // namespace lumbrex::platform
