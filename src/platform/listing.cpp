#include "platform/listing.hpp"

#include <unordered_map>

#include "logger/format.hpp"
#include "platform/failure_texts.hpp"
#include "platform/text.hpp"

namespace lumbrex::platform {
namespace {

// /proc is read once per owner for a whole list.
class Owners {
 public:
  const ProcessInfo& of(std::uint32_t pid) {
    auto [it, fresh] = known_.try_emplace(pid);
    if (fresh && pid != 0) it->second = process_info(pid);
    return it->second;
  }

 private:
  std::unordered_map<std::uint32_t, ProcessInfo> known_;
};

std::string owner_name(const ProcessInfo& owner, const std::string& app_id) {
  return owner.name && !is_blank(*owner.name) ? *owner.name : app_id;
}

}  // namespace

std::optional<Exclusion> exclusion(const SeenWindow& w, std::uint32_t own_pid) {
  // Our own bars are also kept above; "ours" is the answer that explains them.
  if (w.pid != 0 && w.pid == own_pid) return Exclusion::own_window;
  if (!w.on_current_desktop) return Exclusion::other_desktop;
  if (w.minimised) return Exclusion::minimised;
  if (w.kept_above_or_below) return Exclusion::kept_above_or_below;
  if (!w.normal_type) return Exclusion::not_normal_type;
  if (w.frame.w < 2 || w.frame.h < 2) return Exclusion::too_small;
  if (w.pid == 0) return Exclusion::no_owner;
  return std::nullopt;
}

std::optional<WinInfo> list_entry(std::int64_t hwnd, const std::string& title, std::uint32_t pid,
                                  const std::string& app_id, const ProcessInfo& owner) {
  std::string process = owner_name(owner, app_id);
  if (is_blank(process)) return std::nullopt;
  WinInfo w;
  w.hwnd = hwnd;
  w.pid = pid;
  w.title = is_blank(title) ? process : title;
  w.process = std::move(process);
  w.path = owner.path;
  w.app_id = app_id;
  return w;
}

std::vector<WinInfo> listed(std::span<const SeenWindow> all, std::uint32_t own_pid) {
  Owners owners;
  std::vector<WinInfo> out;
  for (const SeenWindow& w : all) {
    if (exclusion(w, own_pid)) continue;
    if (auto entry = list_entry(w.hwnd, w.title, w.pid, w.app_id, owners.of(w.pid)))
      out.push_back(std::move(*entry));
  }
  return out;
}

std::vector<Shown> shown_of(std::span<const SeenWindow> all, std::uint32_t own_pid) {
  std::vector<Shown> out;
  for (const SeenWindow& w : all)
    if (w.x_id != 0 && !exclusion(w, own_pid)) out.push_back({w.x_id, w.pid, w.frame});
  return out;
}

std::vector<WindowDiagnosis> diagnosed(std::span<const SeenWindow> all, std::uint32_t own_pid) {
  Owners owners;
  std::vector<WindowDiagnosis> out;
  for (const SeenWindow& w : all) {
    WindowDiagnosis d;
    d.hwnd = w.hwnd;
    d.pid = w.pid;
    d.reason = exclusion(w, own_pid);
    const ProcessInfo& owner = owners.of(w.pid);
    if (auto entry = list_entry(w.hwnd, w.title, w.pid, w.app_id, owner)) {
      d.title = entry->title;
      d.process = entry->process;
    } else {
      if (!d.reason) d.reason = Exclusion::no_owner_name;
      d.process = owner_name(owner, w.app_id);
      d.title = w.title;
    }
    out.push_back(std::move(d));
  }
  return out;
}

std::string described(const SeenWindow* w) {
  if (!w) return "(not a window)";
  const std::string owner = owner_name(w->pid ? process_info(w->pid) : ProcessInfo{}, w->app_id);
  // Logged by the close check: both are the other program's to choose.
  return "title='" + logger::outside_field(w->title) + "' owner='" + logger::outside_field(owner) +
         "' pid=" + (w->pid ? num(w->pid) : std::string("-1"));
}

}  // namespace lumbrex::platform
