#include "shell/events.hpp"

#include <glib.h>

#include "runtime/main_thread.hpp"
#include "shell/shell.hpp"
#include "shell/windows.hpp"

namespace lumbrex::shell {
namespace events {

bool valid_name(std::string_view name) {
  if (name.empty() || name.size() > 256) return false;
  for (unsigned char c : name)
    if (!g_ascii_isalnum(c) && c != '-' && c != '/' && c != ':' && c != '_' && c != '.')
      return false;
  return true;
}

bool reserved_name(std::string_view name) { return name.substr(0, 10) == "lumbrex://"; }

void listen(AppWindow& w, const std::string& name) { ++w.listening[name]; }

void unlisten(AppWindow& w, const std::string& name) {
  auto it = w.listening.find(name);
  if (it != w.listening.end() && --it->second <= 0) w.listening.erase(it);
}

void forget_all(AppWindow& w) { w.listening.clear(); }

bool is_listening(const AppWindow& w, std::string_view name) {
  return w.listening.find(name) != w.listening.end();
}

bool anyone_listening(std::string_view name) {
  for (AppWindow* w : all_windows())
    if (is_listening(*w, name)) return true;
  return false;
}

void deliver(const std::string& name, const nlohmann::json& payload,
             const std::optional<std::string>& label) {
  std::string script;  // built once, for the first window that listens
  for (AppWindow* w : all_windows()) {
    if (!w->trusted || (label && w->label != *label) || !is_listening(*w, name)) continue;
    if (script.empty()) {
      nlohmann::json message = {{"event", name}, {"payload", payload}};
      // ASCII-only JSON is a valid script expression whatever the payload holds.
      script = "window.__lumbrexDeliver&&window.__lumbrexDeliver(" +
               message.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) + ")";
    }
    webkit_web_view_evaluate_javascript(w->view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
  }
}

}  // namespace events

void emit(const std::string& event, const nlohmann::json& payload,
          const std::optional<std::string>& label) {
  if (!runtime::is_main_thread()) {
    runtime::queue_on_main([event, payload, label] { events::deliver(event, payload, label); });
    return;
  }
  events::deliver(event, payload, label);
}

}  // namespace lumbrex::shell
