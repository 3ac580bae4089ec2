#include "shell/url_opener.hpp"

#include <gio/gio.h>

#include <memory>

#include "runtime/child_env.hpp"
#include "shell/policy.hpp"

namespace lumbrex::shell {
namespace {
using Done = std::function<void(Status)>;

void launched(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Done> done(static_cast<Done*>(data));
  GError* err = nullptr;
  if (g_app_info_launch_default_for_uri_finish(result, &err)) {
    (*done)(ok());
    return;
  }
  std::string text = err ? err->message : "no application opens this address";
  if (err) g_error_free(err);
  (*done)(fail(text));
}
}  // namespace

void open_url(const std::string& url, std::function<void(Status)> done) {
  if (!is_web_url(url)) {
    done(fail("only http and https addresses can be opened: " + url));
    return;
  }
  GAppLaunchContext* context = runtime::child_launch_context();
  g_app_info_launch_default_for_uri_async(url.c_str(), context, nullptr, launched,
                                          new Done(std::move(done)));
  g_object_unref(context);
}

}  // namespace lumbrex::shell
