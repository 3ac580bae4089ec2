#include "platform/diagnosis.hpp"

#include "platform/desktop.hpp"

namespace lumbrex::platform {

std::vector<WindowDiagnosis> diagnose_windows() {
  auto out = desktop().diagnose();
  // The windows a Wayland session keeps from us cannot be listed one by one: one row says why
  // they are missing.
  if (desktop_blind_note())
    out.push_back({.title = "Wayland",
                   .reason = desktop_extension_trouble().value_or(Exclusion::wayland_hidden)});
  return out;
}

nlohmann::ordered_json to_json(const WindowDiagnosis& d) {
  return {{"hwnd", d.hwnd},
          {"title", d.title},
          {"process", d.process},
          {"pid", d.pid},
          {"reason", d.reason ? nlohmann::ordered_json(exclusion_name(*d.reason)) : nullptr}};
}

}  // namespace lumbrex::platform
