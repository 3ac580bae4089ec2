#include "runtime/child_env.hpp"

#include <optional>
#include <string>
#include <vector>

namespace lumbrex::runtime {
namespace {
struct OwnSetting {
  std::string name;
  std::optional<std::string> users;  // what the user had set, to hand on instead
};

// Written on the main thread before any other thread exists; read-only afterwards.
std::vector<OwnSetting>& own_settings() {
  static auto* settings = new std::vector<OwnSetting>;
  return *settings;
}
}  // namespace

void set_own_env(const char* name, const char* value) {
  if (g_getenv(name)) return;  // the user's choice stands, and is the user's to pass on
  g_setenv(name, value, TRUE);
  own_settings().push_back({name, std::nullopt});
}

void replace_own_env(const char* name, const char* value) {
  const char* users = g_getenv(name);
  own_settings().push_back({name, users ? std::optional<std::string>(users) : std::nullopt});
  g_setenv(name, value, TRUE);
}

gchar** child_environ() {
  gchar** env = g_get_environ();
  for (const auto& own : own_settings())
    env = own.users ? g_environ_setenv(env, own.name.c_str(), own.users->c_str(), TRUE)
                    : g_environ_unsetenv(env, own.name.c_str());
  return env;
}

Status open_with_default(const std::filesystem::path& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  char* uri = g_file_get_uri(file);
  g_object_unref(file);
  GAppLaunchContext* context = child_launch_context();
  GError* error = nullptr;
  const bool started = g_app_info_launch_default_for_uri(uri, context, &error);
  g_object_unref(context);
  g_free(uri);
  if (started) return ok();
  std::string text = error ? error->message : "no handler";
  g_clear_error(&error);
  return fail(text);
}

GAppLaunchContext* child_launch_context() {
  GAppLaunchContext* context = g_app_launch_context_new();
  for (const auto& own : own_settings()) {
    if (own.users)
      g_app_launch_context_setenv(context, own.name.c_str(), own.users->c_str());
    else
      g_app_launch_context_unsetenv(context, own.name.c_str());
  }
  return context;
}

}  // namespace lumbrex::runtime
