#include "platform/launch.hpp"

#include <glib.h>
#include <unistd.h>

#include "runtime/child_env.hpp"

namespace lumbrex::platform {
namespace {
void new_session(gpointer) { setsid(); }
}  // namespace

Status launch_detached(const std::string& path, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  GError* error = nullptr;
  // Without DO_NOT_REAP_CHILD GLib starts the program through an intermediate child that it
  // reaps itself, so no zombie is left behind and nobody has to wait. Our descriptors (the X
  // connection among them) are closed in the child.
  gchar** env = runtime::child_environ();
  gboolean started = g_spawn_async(nullptr, argv.data(), env, G_SPAWN_STDIN_FROM_DEV_NULL,
                                   new_session, nullptr, nullptr, &error);
  g_strfreev(env);
  if (started) return ok();
  std::string text = error ? error->message : "unknown error";
  g_clear_error(&error);
  return fail(text);
}

}  // namespace lumbrex::platform
