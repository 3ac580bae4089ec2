#include "shell/view_signals.hpp"

#include <chrono>
#include <string>

#include "logger/format.hpp"
#include "logger/log.hpp"
#include "shell/events.hpp"
#include "shell/policy.hpp"
#include "shell/url_opener.hpp"

namespace lumbrex::shell {
namespace {

// A page without the bridge shows what it can show and nothing more: what WebKit would save to
// the Downloads folder instead (an attachment, a type it cannot display) is dropped.
gboolean decide_response(AppWindow& w, WebKitResponsePolicyDecision* decision) {
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  const char* disposition =
      headers ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
  bool shown = !is_attachment(disposition ? disposition : "") &&
               webkit_response_policy_decision_is_mime_type_supported(decision);
  if (shown) {
    webkit_policy_decision_use(WEBKIT_POLICY_DECISION(decision));
    return TRUE;
  }
  webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  const char* uri = webkit_uri_response_get_uri(response);
  logger::log_line("WARN", "[" + w.label + "] download refused: " + (uri ? uri : ""));
  return TRUE;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  auto* w = static_cast<AppWindow*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE && !w->trusted)
    return decide_response(*w, WEBKIT_RESPONSE_POLICY_DECISION(decision));
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  const char* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string uri = raw ? raw : "";

  if (!w->trusted) {
    // The window's own rule hears of every address, also those refused below anyway: it may
    // act on them (a close address ends the window).
    bool allowed = !w->allow_navigation || w->allow_navigation(uri);
    allowed = allowed && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_web_url(uri);
    if (allowed)
      webkit_policy_decision_use(decision);
    else
      webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // Trusted pages stay on our scheme; a web link opens in the browser instead.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_app_uri(uri)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  webkit_policy_decision_ignore(decision);
  bool user_link =
      webkit_navigation_action_is_user_gesture(action) ||
      webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  bool to_browser = is_web_url(uri) && user_link;
  // The address is the page's: a banner can make it as long as it likes.
  const std::string shown_uri = logger::outside_field(uri);
  logger::log_line("WARN", "[" + w->label + "] navigation refused: " + shown_uri +
                               (to_browser ? " (opening it in the browser)" : ""));
  if (to_browser) {
    open_url(uri, [shown_uri](Status done) {
      if (!done)
        logger::log_line("WARN", "open in browser failed: " + shown_uri + ": " + done.error());
    });
  }
  return TRUE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* w = static_cast<AppWindow*>(data);
  if (event == WEBKIT_LOAD_COMMITTED) {
    events::forget_all(*w);  // a new page listens afresh
    w->process_down = false;
  }
  if (event == WEBKIT_LOAD_FINISHED) page_loaded(*w);
}

gboolean reload_after_crash(gpointer data) {
  auto* w = static_cast<AppWindow*>(data);
  w->reload_timer = 0;
  webkit_web_view_reload(w->view);
  return G_SOURCE_REMOVE;
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                               gpointer data) {
  auto* w = static_cast<AppWindow*>(data);
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  w->process_down = true;
  auto d = w->crashes.on_crash(CrashReloads::Clock::now());
  std::string line =
      "[" + w->label + "] web process ended (" +
      (reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory limit" : "crash") + "); ";
  if (d.loop) {
    using std::chrono::seconds;
    auto in_s = [](auto span) {
      return std::to_string(std::chrono::duration_cast<seconds>(span).count());
    };
    line += "crash loop (" + std::to_string(d.crashes_in_window) + " crashes within " +
            in_s(CrashReloads::kWindow) + " s); reloading the page in " + in_s(d.delay) + " s";
  } else {
    line += "reloading the page";
  }
  logger::log_line("ERROR", line);
  if (w->reload_timer) g_source_remove(w->reload_timer);
  w->reload_timer = 0;
  if (d.delay.count() == 0)
    reload_after_crash(w);
  else
    w->reload_timer = g_timeout_add(
        static_cast<guint>(std::chrono::duration_cast<std::chrono::milliseconds>(d.delay).count()),
        reload_after_crash, w);
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  return nullptr;  // pages open windows through the bridge only
}

// Whatever else starts a download in a page without the bridge (a link with the download
// attribute, a script) ends here before anything is written.
void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto* w = static_cast<AppWindow*>(data);
  webkit_download_cancel(download);
  const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  logger::log_line("WARN", "[" + w->label + "] download refused: " + (uri ? uri : ""));
}

}  // namespace

void connect_view_signals(AppWindow& w) {
  g_signal_connect(w.view, "decide-policy", G_CALLBACK(on_decide_policy), &w);
  g_signal_connect(w.view, "load-changed", G_CALLBACK(on_load_changed), &w);
  g_signal_connect(w.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &w);
  g_signal_connect(w.view, "create", G_CALLBACK(on_create), &w);
  // The context is an untrusted view's own (web::new_isolated_view) and ends with it.
  if (!w.trusted)
    g_signal_connect(webkit_web_view_get_context(w.view), "download-started",
                     G_CALLBACK(on_download_started), &w);
}

}  // namespace lumbrex::shell
