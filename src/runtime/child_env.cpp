#include "runtime/child_env.hpp"

#include <string>
#include <vector>

namespace lumbrex::runtime {
namespace {
// Written on the main thread before any other thread exists; read-only afterwards.
std::vector<std::string>& own_names() {
  static auto* names = new std::vector<std::string>;
  return *names;
}
}  // namespace

void set_own_env(const char* name, const char* value) {
  if (g_getenv(name)) return;  // the user's choice stands, and is the user's to pass on
  g_setenv(name, value, TRUE);
  own_names().emplace_back(name);
}

gchar** child_environ() {
  gchar** env = g_get_environ();
  for (const auto& name : own_names()) env = g_environ_unsetenv(env, name.c_str());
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
  for (const auto& name : own_names()) g_app_launch_context_unsetenv(context, name.c_str());
  return context;
}

}  // namespace lumbrex::runtime
