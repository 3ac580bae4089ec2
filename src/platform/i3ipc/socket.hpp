#pragma once
// One connection to the i3 IPC socket. Requests are answered in order on a connection, so one
// request at a time holds it; a connection that subscribed to events is read by its owner alone.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/i3ipc/wire.hpp"
#include "util/result.hpp"

namespace lumbrex::platform::i3ipc {

class Socket {
 public:
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket();

  static Result<std::unique_ptr<Socket>> open(const std::string& path);

  // Sends a message and waits for its reply, skipping events: a few seconds at most for the
  // whole of it, however slowly its bytes come.
  Result<nlohmann::json> request(Message type, const std::string& payload = "");

  struct Frame {
    std::uint32_t type = 0;
    std::string payload;
  };
  // The next message of any kind; waits without a limit (for the event reader).
  Result<Frame> next();
  // Whether a message can be read now, or within timeout_ms.
  bool readable(int timeout_ms);
  // Ends a blocked next() from another thread.
  void shut();

 private:
  explicit Socket(int fd) : fd_(fd) {}
  Status send_all(const std::string& bytes);
  // Reads n bytes; with until, fails once it passes.
  Result<std::string> read_exact(std::size_t n,
                                 std::optional<std::chrono::steady_clock::time_point> until);
  Result<Frame> next_until(std::optional<std::chrono::steady_clock::time_point> until);

  int fd_ = -1;
  std::mutex mu_;
};

}  // namespace lumbrex::platform::i3ipc
