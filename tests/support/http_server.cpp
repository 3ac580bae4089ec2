#include "http_server.hpp"

#include "wait.hpp"

namespace lumbrex::testing {

LoopbackServer::LoopbackServer() {
  // The logger sees every request once it has been answered, also one that no handler took.
  server_.set_logger([this](const httplib::Request& req, const httplib::Response&) {
    std::lock_guard lock(mutex_);
    requests_.push_back({req.method, req.path, req.body, req.params, req.target, req.headers});
  });
  port_ = server_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  wait_until([this] { return server_.is_running(); });
}

LoopbackServer::~LoopbackServer() {
  server_.stop();
  thread_.join();
}

std::string LoopbackServer::base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<RecordedRequest> LoopbackServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool LoopbackServer::wait_for_requests(std::size_t count,
                                       std::chrono::steady_clock::duration deadline) {
  return wait_until([&] { return requests().size() >= count; }, deadline);
}

}  // namespace lumbrex::testing
