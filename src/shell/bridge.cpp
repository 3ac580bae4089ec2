#include "shell/bridge.hpp"

#include <jsc/jsc.h>
#include <webkit2/webkit2.h>

#include <exception>
#include <utility>

#include "commands/dispatcher.hpp"
#include "logger/crash_hook.hpp"
#include "runtime/main_thread.hpp"
#include "shell/policy.hpp"
#include "shell/request.hpp"
#include "shell/shell_ops.hpp"
#include "shell/windows.hpp"
#include "shell/windows_push.hpp"

namespace lumbrex::shell {
namespace {
constexpr const char* kHandler = "lumbrex";

// The answer is built in the context the request arrived in: a value from a context of our own
// (a second JavaScript VM in this process) corrupted WebKit's heap under a steady stream of
// large replies. Releases both references it is given.
void send_reply(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& body) {
  JSCValue* value = jsc_value_new_string(context, body.c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
  g_object_unref(context);
  webkit_script_message_reply_unref(reply);
}

std::string encode(const Result<nlohmann::ordered_json>& result) {
  nlohmann::ordered_json body;
  if (result.ok()) {
    body["ok"] = true;
    body["value"] = result.value();
  } else {
    body["ok"] = false;
    body["error"] = result.error();
  }
  // Texts read from other programs' windows may be invalid UTF-8; never let that lose a reply.
  return body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto* w = static_cast<AppWindow*>(data);
  // The first message brings up JavaScriptCore in this process, and with it its handlers.
  static bool first = true;
  if (std::exchange(first, false)) logger::reclaim_crash_handlers("the first page request");
  auto respond = std::make_shared<Responder>(reply, jsc_value_get_context(value));
  std::string text;
  if (jsc_value_is_string(value)) {
    char* s = jsc_value_to_string(value);
    text = s ? s : "";
    g_free(s);
  }
  handle_request(*w, text, respond);
  return TRUE;
}

std::string label_script(const std::string& label) {
  nlohmann::json l = label;
  return "Object.defineProperty(window,'__lumbrexLabel',{value:" +
         l.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) +
         ",writable:false,configurable:false});";
}
}  // namespace

Responder::Responder(WebKitScriptMessageReply* reply, JSCContext* context)
    : reply_(webkit_script_message_reply_ref(reply)),
      context_(JSC_CONTEXT(g_object_ref(context))) {}

Responder::~Responder() {
  if (answered_.exchange(true)) return;
  WebKitScriptMessageReply* reply = reply_;
  JSCContext* context = context_;
  std::string body = encode(fail("the request ended without an answer"));
  if (runtime::is_main_thread())
    send_reply(reply, context, body);
  else
    runtime::queue_on_main([reply, context, body] { send_reply(reply, context, body); });
}

void Responder::value(nlohmann::ordered_json v) { send(std::move(v)); }
void Responder::error(std::string text) { send(fail(std::move(text))); }

void Responder::done(const Status& status) {
  if (status)
    value(nullptr);
  else
    error(status.error());
}

void Responder::send(Result<nlohmann::ordered_json> result) {
  if (answered_.exchange(true)) return;
  WebKitScriptMessageReply* reply = reply_;
  JSCContext* context = context_;
  std::string body = encode(result);
  if (runtime::is_main_thread())
    send_reply(reply, context, body);
  else
    runtime::queue_on_main([reply, context, body] { send_reply(reply, context, body); });
}

void attach_bridge(AppWindow& w) {
  WebKitUserContentManager* content = w.content;
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandler,
                                                                         nullptr);
  g_signal_connect(content, "script-message-with-reply-received::lumbrex", G_CALLBACK(on_message),
                   &w);
  WebKitUserScript* script =
      webkit_user_script_new(label_script(w.label).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

void detach_bridge(AppWindow& w) {
  if (!w.content) return;
  g_signal_handlers_disconnect_by_data(w.content, &w);
}

void handle_request(AppWindow& w, const std::string& message, const Respond& respond) {
  // The order of the checks is part of the contract: who asks, from where, for what, with what.
  if (!w.trusted || !may_use_bridge(w.label)) {
    respond->error("window `" + w.label + "` may not use the native bridge");
    return;
  }
  const char* uri = webkit_web_view_get_uri(w.view);
  if (!uri || !is_app_uri(uri)) {
    respond->error("requests are accepted only from pages of lumbrex://app/");
    return;
  }
  auto request = parse_bridge_request(message);
  if (!request) {
    respond->error(request.error());
    return;
  }
  const std::string& kind = request->kind;
  const std::string& name = request->name;
  const nlohmann::json& args = request->args;

  try {
    if (kind == "invoke") {
      if (name == "list_windows") list_read(w.label);
      auto reply = [respond](Result<commands::Value> result) { respond->send(std::move(result)); };
      if (!commands::dispatch(name, args, caller_of(w), reply))
        respond->error("unknown command `" + name + "`");
    } else if (kind == "shell") {
      if (!run_shell_op(name, args, w, respond))
        respond->error("unknown shell operation `" + name + "`");
    } else {
      respond->error("malformed bridge request");
    }
  } catch (const std::exception& e) {  // a handler's fault must still answer the page
    respond->error(std::string("internal error in `") + name + "`: " + e.what());
  }
}

}  // namespace lumbrex::shell
