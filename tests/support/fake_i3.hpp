#pragma once
// An i3 IPC peer in the test: a Unix socket speaking the i3 framing, that answers each message
// type with the payload the test gives it (any bytes), keeps the commands it was sent and sends
// events to the connections that subscribed. It answers what i3 answers on an empty desktop until
// told otherwise.
#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumbrex::testing {

class FakeI3 {
 public:
  FakeI3();
  ~FakeI3();
  FakeI3(const FakeI3&) = delete;
  FakeI3& operator=(const FakeI3&) = delete;

  const std::string& path() const { return path_; }

  // The payload every later message of this type is answered with.
  void answer(std::uint32_t type, std::string payload);
  // From now on a message of this type gets the first byte of its answer, and never the rest.
  void hold(std::uint32_t type);
  // While silent, no message is answered on any connection (it is still counted and kept): a
  // peer that accepts and never answers. The messages that came meanwhile stay unanswered.
  void silence(bool on);
  // Sends an event to every connection that subscribed so far; how many got it.
  int event(std::uint32_t type, const std::string& payload);
  // The RUN_COMMAND payloads so far, in order.
  std::vector<std::string> commands();
  // Messages of this type received so far.
  int received(std::uint32_t type);

 private:
  void serve();
  void on_message(int fd, std::uint32_t type, const std::string& payload);

  std::string dir_, path_;
  int listen_ = -1;
  int wake_ = -1;
  std::mutex mu_;
  std::map<std::uint32_t, std::string> answers_;
  std::vector<std::string> commands_;
  std::map<std::uint32_t, int> received_;
  std::vector<int> subscribed_;
  std::map<std::uint32_t, bool> held_;
  bool silent_ = false;
  std::thread thread_;
};

}  // namespace lumbrex::testing
