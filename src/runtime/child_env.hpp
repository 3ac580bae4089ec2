#pragma once
// Environment settings this process makes for itself and the web processes it starts, never for
// the programs it opens for the user: those get the environment the user started us with.
#include <gio/gio.h>

#include <filesystem>

#include "util/result.hpp"

namespace lumbrex::runtime {

// Sets name=value here unless the user set the name already; the programs we open never see a
// value set this way. Main thread, before any other thread or web process exists.
void set_own_env(const char* name, const char* value);
// Sets name=value here even over the user's value; the programs we open get the user's value
// back, or none. Same thread rule.
void replace_own_env(const char* name, const char* value);

// The environment for a program started for the user (g_strfreev when done).
gchar** child_environ();
// A launch context that gives opened applications the same environment (g_object_unref).
GAppLaunchContext* child_launch_context();

// Opens a file or folder with the desktop's default application for it, in that environment.
// The error is GIO's text.
Status open_with_default(const std::filesystem::path& path);

}  // namespace lumbrex::runtime
