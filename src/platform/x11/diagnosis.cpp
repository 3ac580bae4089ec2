#include "platform/diagnosis.hpp"

#include <unordered_map>

#include "platform/process_info.hpp"
#include "platform/x11/connection.hpp"
#include "platform/x11/desktop.hpp"
#include "platform/x11/window_facts.hpp"
#include "platform/x11/window_filter.hpp"

namespace lumbrex::platform {

std::vector<WindowDiagnosis> X11Desktop::diagnose() {
  auto x = x11();
  if (!x) return {};
  DesktopFacts desktop = read_desktop(*x);
  std::vector<xcb_window_t> ids = front_to_back(desktop);
  auto facts =
      read_windows(*x, ids, {.geometry = true, .kind = true, .title = true, .owner = true});
  std::vector<WindowFacts*> all;
  for (WindowFacts& f : facts) all.push_back(&f);
  fill_legacy_names(*x, all);

  const ListRules rules = list_rules(*x, desktop);
  std::unordered_map<std::uint32_t, ProcessInfo> owners;
  std::vector<WindowDiagnosis> out;
  for (const WindowFacts& f : facts) {
    WindowDiagnosis d;
    d.hwnd = f.id;
    d.pid = f.pid.value_or(0);
    ProcessInfo owner;
    if (f.pid) {
      auto [it, fresh] = owners.try_emplace(*f.pid);
      if (fresh) it->second = process_info(*f.pid);
      owner = it->second;
    }
    d.reason = exclusion(f, rules);
    if (auto listed = win_info(f, owner); listed && !d.reason) {
      d.title = listed->title;
      d.process = listed->process;
    } else {
      if (!d.reason) d.reason = Exclusion::no_owner_name;
      d.process = owner.name.value_or(f.wm_class.value_or(""));
      d.title = f.name.value_or(d.process);
    }
    out.push_back(std::move(d));
  }
  return out;
}

}  // namespace lumbrex::platform
