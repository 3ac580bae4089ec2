#pragma once
// The bar page's strip as a test follows it through the run's log: its tabs (label, class, where
// they and their close buttons are) and the top-dock button, reported whenever they change.
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app_process.hpp"

namespace lumbrex::test {

// Where the tabs and the top-dock button are, whenever that changes. (The watch never returns:
// steps run beside it.)
inline const std::string kWatch = R"JS(
  await watch('strip', () => ({
    tabs: [...document.querySelectorAll('#tabs .tab')].map((t) => ({
      label: t.querySelector('.lbl').textContent,
      cls: t.className,
      at: centre(t),
      close: centre(t.querySelector('.tclose')),
    })),
    dockT: centre(document.getElementById('dockT')),
  }));
)JS";

// For a page script's steps: the tab with a label, and the value of pred once it has one.
inline const std::string kStepHelpers = R"JS(
  const tabOf = (label) =>
    [...document.querySelectorAll('#tabs .tab')].find((t) => t.querySelector('.lbl').textContent === label);
  const until = async (pred) => {
    for (let v = pred(); ; v = pred()) {
      if (v) return v;
      await new Promise((r) => setTimeout(r, 50));
    }
  };
)JS";

// The page's latest strip report.
inline std::optional<nlohmann::json> latest_strip(const AppProcess& app) {
  std::optional<nlohmann::json> latest;
  const std::string key = "[e2e] strip=";
  for (const auto& line : app.log_lines()) {
    auto at = line.find(key);
    if (at == std::string::npos) continue;
    auto v = nlohmann::json::parse(line.substr(at + key.size()), nullptr, false);
    if (v.is_object() && v.contains("ok") && v["ok"].is_object()) latest = v["ok"];
  }
  return latest;
}

// Waits until the latest strip satisfies pred; says what it was when it did not.
inline std::optional<nlohmann::json> wait_strip(
    const AppProcess& app, const std::function<bool(const nlohmann::json&)>& pred,
    Clock::duration timeout = 30s) {
  std::optional<nlohmann::json> latest;
  bool ok = wait_until([&] { return (latest = latest_strip(app)) && pred(*latest); }, timeout);
  if (!ok && latest) std::cerr << "last strip: " << latest->dump() << "\n";
  return ok ? latest : std::nullopt;
}

inline const nlohmann::json* tab(const nlohmann::json& snap, const std::string& label) {
  for (const auto& t : snap["tabs"])
    if (t["label"] == label) return &t;
  return nullptr;
}

// The page's own clicks, for a compositor without a pointer: the native tab at once; the top
// dock and the terminal's minimise (the close button of "Term · legacy", whose program
// minimises) once the native tab shows it was detached by hand.
inline std::string steps_attach_dock_minimise(const std::string& native_tab) {
  return kStepHelpers + "  const nativeTab = " + nlohmann::json(native_tab).dump() + ";\n" +
         R"JS(
  (async () => {
    (await until(() => tabOf(nativeTab))).click();
    await until(() => tabOf(nativeTab)?.className.includes('detached'));
    document.getElementById('dockT').click();
    (await until(() => tabOf('Term · legacy'))).querySelector('.tclose').click();
  })().catch((e) => report('uncaught', String(e)));
)JS" + kWatch;
}

// Waits until the page holds the attached window (its tab active, not detached).
inline bool wait_held(const AppProcess& app, const std::string& label) {
  return wait_strip(app,
                    [&](const nlohmann::json& s) {
                      const nlohmann::json* t = tab(s, label);
                      return t && (*t)["cls"] == "tab active";
                    })
      .has_value();
}

}  // namespace lumbrex::test
