#pragma once
// Why each managed window is or is not in the window list: the list's own rules, asked of
// every window, so the answer and the list never disagree.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/exclusion.hpp"

namespace lumbrex::platform {

struct WindowDiagnosis {
  std::int64_t hwnd = 0;
  std::string title;    // as the list would show it; the class name when the window has none
  std::string process;  // the owner's name, else the class name; may be empty
  std::uint32_t pid = 0;
  std::optional<Exclusion> reason;  // none: the window is in the list
};

// Every window the window manager manages, front-most first. Any thread.
std::vector<WindowDiagnosis> diagnose_windows();

// {"hwnd", "title", "process", "pid", "reason": null or the reason's name}
nlohmann::ordered_json to_json(const WindowDiagnosis& d);

}  // namespace lumbrex::platform
