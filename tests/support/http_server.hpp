#pragma once
// A real HTTP server on 127.0.0.1 for the service tests: it records every request, and the test
// gives the answers. It listens on a free port from construction to destruction.
#include <httplib.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumbrex::testing {

struct RecordedRequest {
  std::string method, path, body;
  httplib::Params query;     // decoded query values
  std::string raw_target;    // the request line's target, query as sent
  httplib::Headers headers;  // case-insensitive names
};

class LoopbackServer {
 public:
  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // "http://127.0.0.1:PORT"
  std::string base_url() const;
  // Add handlers before the first request that needs them; they run on the server's threads.
  httplib::Server& routes() { return server_; }

  std::vector<RecordedRequest> requests() const;
  bool wait_for_requests(std::size_t count,
                         std::chrono::steady_clock::duration deadline = std::chrono::seconds(5));

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<RecordedRequest> requests_;
};

}  // namespace lumbrex::testing
