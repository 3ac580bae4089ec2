#pragma once
// Named events between native code and pages. A page registers the names it listens to, so only
// windows that listen are sent anything. Main thread only, except emit (shell.hpp).
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace lumbrex::shell {
struct AppWindow;

namespace events {

// Event names: letters, digits and "-/:_.", at most 256 characters.
bool valid_name(std::string_view name);

// Names under "lumbrex://" are the shell's own; pages may listen to them but not send them.
bool reserved_name(std::string_view name);

void listen(AppWindow& w, const std::string& name);
void unlisten(AppWindow& w, const std::string& name);
void forget_all(AppWindow& w);  // the page was replaced

bool is_listening(const AppWindow& w, std::string_view name);
bool anyone_listening(std::string_view name);

// Hands the event to every listening window, or to the one with that label.
void deliver(const std::string& name, const nlohmann::json& payload,
             const std::optional<std::string>& label = std::nullopt);

}  // namespace events
}  // namespace lumbrex::shell
