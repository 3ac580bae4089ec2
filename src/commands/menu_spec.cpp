#include "commands/menu_spec.hpp"

#include "commands/args.hpp"

namespace lumbrex::commands {

std::vector<bar::MenuSpec> menu_specs(std::string_view command, std::string_view key,
                                      const nlohmann::json& items) {
  auto field = [&](const nlohmann::json& item, const char* name, auto fallback, bool is_text) {
    auto it = item.find(name);
    using T = decltype(fallback);
    if (it == item.end() || it->is_null()) return fallback;
    if (is_text ? !it->is_string() : !it->is_boolean())
      throw ArgError(
          arg_error_text(command, key, describe_mismatch(*it, is_text ? "a string" : "a boolean")));
    return it->template get<T>();
  };
  std::vector<bar::MenuSpec> out;
  for (const auto& item : items)
    out.push_back({.label = field(item, "label", std::string(), true),
                   .args = field(item, "args", std::string(), true),
                   .admin = field(item, "admin", false, false),
                   .sep = field(item, "sep", false, false)});
  return out;
}

}  // namespace lumbrex::commands
