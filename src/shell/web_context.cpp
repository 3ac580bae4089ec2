#include "shell/web_context.hpp"

#include <sys/utsname.h>

#include "logger/paths.hpp"
#include "shell/scheme.hpp"

namespace lumbrex::shell::web {
namespace {
// WebKit's memory-pressure monitor wakes every process it watches each second by default. Our
// pages are small and long-lived: a look every half minute is plenty, and a limit near what a bar
// needs lets a web process give back its caches when it has grown.
constexpr double kPressurePollSeconds = 30;
constexpr guint kWebProcessLimitMb = 160;

WebKitMemoryPressureSettings* pressure_settings() {
  WebKitMemoryPressureSettings* p = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_poll_interval(p, kPressurePollSeconds);
  webkit_memory_pressure_settings_set_memory_limit(p, kWebProcessLimitMb);
  return p;
}

// For the network process, which every context shares: before the first one starts.
void set_network_pressure_settings() {
  static bool done = [] {
    WebKitMemoryPressureSettings* p = pressure_settings();
    webkit_website_data_manager_set_memory_pressure_settings(p);
    webkit_memory_pressure_settings_free(p);
    return true;
  }();
  (void)done;
}

WebKitWebContext* new_context(WebKitWebsiteDataManager* data) {
  set_network_pressure_settings();
  WebKitMemoryPressureSettings* p = pressure_settings();
  auto* ctx = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data,
                                              "memory-pressure-settings", p, nullptr));
  webkit_memory_pressure_settings_free(p);
  return ctx;
}

WebKitWebContext* trusted_context() {
  static WebKitWebContext* context = [] {
    // Page storage (localStorage) lives beside the program's other files so that it survives
    // restarts; the cache goes to the same place rather than to a directory of WebKit's choosing.
    auto base = logger::data_dir() / "webview";
    WebKitWebsiteDataManager* data =
        webkit_website_data_manager_new("base-data-directory", (base / "data").c_str(),
                                        "base-cache-directory", (base / "cache").c_str(), nullptr);
    WebKitWebContext* ctx = new_context(data);
    g_object_unref(data);
    webkit_web_context_set_cache_model(ctx, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    webkit_web_context_set_spell_checking_enabled(ctx, FALSE);
    register_app_scheme(ctx);
    return ctx;
  }();
  return context;
}

void common_settings(WebKitSettings* s) {
  // A 36-pixel bar needs no compositing, and each GPU process costs more than the bar itself.
  webkit_settings_set_hardware_acceleration_policy(s, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_webgl(s, FALSE);
  webkit_settings_set_enable_page_cache(s, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(s, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(s, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(s, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(s, FALSE);
}

WebKitSettings* trusted_settings() {
  static WebKitSettings* settings = [] {
    WebKitSettings* s = webkit_settings_new();
    common_settings(s);
    webkit_settings_set_user_agent(s, user_agent().c_str());
    webkit_settings_set_enable_html5_local_storage(s, TRUE);
    webkit_settings_set_enable_developer_extras(s, g_getenv("LUMBREX_DEVTOOLS") != nullptr);
    webkit_settings_set_enable_write_console_messages_to_stdout(
        s, g_getenv("LUMBREX_WEB_CONSOLE") != nullptr);
    return s;
  }();
  return settings;
}
}  // namespace

std::string user_agent() {
  struct utsname u {};
  std::string machine = uname(&u) == 0 ? u.machine : "x86_64";
  return "Mozilla/5.0 (X11; Linux " + machine +
         ") AppleWebKit/605.1.15 (KHTML, like Gecko) Lumbrex";
}

WebKitWebView* new_trusted_view(WebKitWebView* related, WebKitUserContentManager* content) {
  // A related view shares the web process of the view it names (and so its context); the first
  // one names the context instead.
  if (related)
    return WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "settings",
                                        trusted_settings(), "user-content-manager", content,
                                        nullptr));
  return WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", trusted_context(),
                                      "settings", trusted_settings(), "user-content-manager",
                                      content, nullptr));
}

WebKitWebView* new_isolated_view() {
  // Storage that lives in memory and ends with the context; a context of its own also means a
  // web process of its own, apart from the trusted pages.
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
  WebKitWebContext* ctx = new_context(data);
  g_object_unref(data);
  WebKitSettings* s = webkit_settings_new();
  common_settings(s);
  webkit_settings_set_enable_developer_extras(s, FALSE);
  // Full screen would put the page over every window of every monitor: the page's request is
  // turned down at once, so it also knows it was.
  webkit_settings_set_enable_fullscreen(s, FALSE);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", ctx, "settings", s,
                                            "user-content-manager", content, nullptr));
  g_object_unref(content);
  g_object_unref(s);
  // The context lives as long as its one view.
  g_object_set_data_full(G_OBJECT(view), "lumbrex-context", ctx, g_object_unref);
  return view;
}

}  // namespace lumbrex::shell::web
