#pragma once
// One connection to the i3 IPC socket. Requests are answered in order on a connection, so one
// request at a time holds it; a connection that subscribed to events is read by its owner alone.
// The socket never blocks: every wait is a poll, and a request's wait ends at its deadline
// however slowly the peer reads or answers.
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
  using Clock = std::chrono::steady_clock;

  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket();

  // The deadline of a request made now: i3 answers from its main loop, and a reply later than
  // this means it is stuck or gone.
  static Clock::time_point deadline();

  // Connects without waiting: a peer whose listen queue is full is refused at once.
  static Result<std::unique_ptr<Socket>> open(const std::string& path);

  // Sends a message and waits for its reply, skipping events, until the deadline: the sending,
  // the reply's bytes however slowly they come, and the events before it all count against it.
  Result<nlohmann::json> request(Message type, const std::string& payload = "",
                                 Clock::time_point until = deadline());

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
  Status send_all(const std::string& bytes, Clock::time_point until);
  // Reads n bytes; with until, fails once it passes.
  Result<std::string> read_exact(std::size_t n, std::optional<Clock::time_point> until);
  Result<Frame> next_until(std::optional<Clock::time_point> until);
  // Waits for events on the socket until the deadline (none: for good); false once it passed.
  bool wait_for(short events, std::optional<Clock::time_point> until);

  int fd_ = -1;
  std::mutex mu_;
};

}  // namespace lumbrex::platform::i3ipc
