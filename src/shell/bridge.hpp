#pragma once
// The page bridge: requests from bridge.js arrive as script messages and are answered exactly
// once with {"ok":true,"value":…} or {"ok":false,"error":"…"}. Main thread only.
#include <atomic>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "util/result.hpp"

typedef struct _WebKitScriptMessageReply WebKitScriptMessageReply;
typedef struct _JSCContext JSCContext;

namespace lumbrex::shell {
struct AppWindow;

// One pending answer. Whichever answer comes first is sent; later ones are dropped. An answer
// that never comes is sent as an error when the last copy goes away. Any thread may answer; the
// page hears it on the main thread.
class Responder {
 public:
  // context is the one the request's value lives in; the answer is built in it.
  Responder(WebKitScriptMessageReply* reply, JSCContext* context);
  ~Responder();
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;

  void value(nlohmann::ordered_json v);
  void error(std::string text);
  void send(Result<nlohmann::ordered_json> result);
  // null for success, the error text otherwise.
  void done(const Status& status);

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::atomic<bool> answered_{false};
};
using Respond = std::shared_ptr<Responder>;

// Wires the bridge into a trusted window's content manager and gives the page its label.
void attach_bridge(AppWindow& w);
void detach_bridge(AppWindow& w);

// The checks and the routing of one request (the message text from the page).
void handle_request(AppWindow& w, const std::string& message, const Respond& respond);

}  // namespace lumbrex::shell
