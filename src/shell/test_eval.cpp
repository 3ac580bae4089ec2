#include "shell/test_eval.hpp"

#include <glib.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <sstream>
#include <string>

#include "logger/log.hpp"
#include "shell/windows.hpp"

namespace lumbrex::shell {
namespace {
bool wanted_in(const std::string& label) {
  const char* labels = g_getenv("LUMBREX_TEST_EVAL_LABELS");
  if (!labels || !labels[0]) return label == "main";
  std::stringstream list(labels);
  std::string item;
  while (std::getline(list, item, ','))
    if (item == label) return true;
  return false;
}

void evaluated(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::string> label(static_cast<std::string*>(data));
  GError* err = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &err);
  if (value) g_object_unref(value);
  if (err) {
    logger::log_line("ERROR", "[" + *label + "] test eval failed: " + err->message);
    g_error_free(err);
  }
}
void maybe_run_test_eval(AppWindow& w) {
  const char* file = g_getenv("LUMBREX_TEST_EVAL");
  if (!file || !file[0] || w.test_eval_done || !w.trusted || !wanted_in(w.label)) return;
  w.test_eval_done = true;
  gchar* script = nullptr;
  gsize length = 0;
  GError* err = nullptr;
  if (!g_file_get_contents(file, &script, &length, &err)) {
    logger::log_line("ERROR", "[" + w.label + "] test eval unreadable: " + err->message);
    g_error_free(err);
    return;
  }
  // The snippet's own completion value (often a promise) is of no use here and may not even be
  // transferable, so the evaluation ends on undefined.
  std::string source(script, length);
  g_free(script);
  source += "\n;void 0;";
  logger::log_line("INFO", "[" + w.label + "] test eval started");
  webkit_web_view_evaluate_javascript(w.view, source.c_str(), static_cast<gssize>(source.size()),
                                      nullptr, "lumbrex-test-eval.js", nullptr, evaluated,
                                      new std::string(w.label));
}
// LUMBREX_TEST_PAGE_START: a script that runs before the page's own, in every trusted window
// (a test sets the page's knobs with it, such as a longer poll).
void add_start_script(AppWindow& w) {
  const char* file = g_getenv("LUMBREX_TEST_PAGE_START");
  if (!file || !file[0]) return;
  gchar* source = nullptr;
  if (!g_file_get_contents(file, &source, nullptr, nullptr)) {
    logger::log_line("ERROR", "[" + w.label + "] test start script unreadable");
    return;
  }
  WebKitUserScript* script =
      webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  g_free(source);
  webkit_user_content_manager_add_script(w.content, script);
  webkit_user_script_unref(script);
}
}  // namespace

void install_test_eval() {
  add_page_loaded_hook(maybe_run_test_eval);
  set_trusted_view_hook(add_start_script);
}

}  // namespace lumbrex::shell
