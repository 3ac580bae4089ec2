#pragma once
// What the pages show when an operation on another program's window fails, the same on every
// desktop, and the numbers and rectangles those texts and the log lines around them are written
// with.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/types.hpp"

namespace lumbrex::platform {

inline constexpr const char* kWindowNotFound = "대상 창을 찾을 수 없습니다";
inline constexpr const char* kWindowGone = "대상 창이 이미 닫혔습니다";
// The window is there but the desktop would not do what was asked; why follows after ": ".
inline constexpr std::string_view kNotControllable = "대상 창을 제어할 수 없습니다";

inline std::string not_controllable(std::string_view why) {
  return std::string(kNotControllable) + ": " + std::string(why);
}

inline std::string num(std::int64_t v) { return std::to_string(v); }

// "(x,y wxh)".
inline std::string rect_text(const Rect& r) {
  return "(" + num(r.x) + "," + num(r.y) + " " + num(r.w) + "x" + num(r.h) + ")";
}

}  // namespace lumbrex::platform
