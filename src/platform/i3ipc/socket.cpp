#include "platform/i3ipc/socket.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/i3ipc/reply.hpp"

namespace lumbrex::platform::i3ipc {
namespace {
constexpr auto kReplyLimit = std::chrono::milliseconds(3000);
}  // namespace

Socket::Clock::time_point Socket::deadline() { return Clock::now() + kReplyLimit; }

Socket::~Socket() {
  if (fd_ >= 0) close(fd_);
}

Result<std::unique_ptr<Socket>> Socket::open(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof(addr.sun_path))
    return fail("no usable socket path '" + path + "'");
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  // A Unix socket connects at once or not at all (EAGAIN: the peer's listen queue is full,
  // and a blocking connect would wait for as long as it does not accept).
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return fail(std::string("socket: ") + std::strerror(errno));
  if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0) {
    const int e = errno;
    close(fd);
    return fail(std::string("connect: ") + std::strerror(e));
  }
  // A socket path may come from anyone who can set a variable or a root property: only a window
  // manager of our own user is obeyed.
  ucred peer{};
  socklen_t len = sizeof(peer);
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != geteuid()) {
    close(fd);
    return fail("the i3 IPC socket " + path + " belongs to another user (uid " +
                std::to_string(peer.uid) + ")");
  }
  return std::unique_ptr<Socket>(new Socket(fd));
}

bool Socket::wait_for(short events, std::optional<Clock::time_point> until) {
  for (;;) {
    int timeout_ms = -1;
    if (until) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - Clock::now());
      if (left.count() <= 0) return false;
      timeout_ms = static_cast<int>(left.count());
    }
    pollfd p{fd_, events, 0};
    const int ready = poll(&p, 1, timeout_ms);
    // An error or a hang-up is for the read or write that follows to tell.
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return true;
  }
}

Status Socket::send_all(const std::string& bytes, Clock::time_point until) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A peer that reads nothing fills the socket's buffer: that too is no answer in time.
      if (!wait_for(POLLOUT, until)) return fail("no i3 IPC reply in time");
      continue;
    }
    if (n <= 0) return fail(std::string("send: ") + std::strerror(errno));
    sent += static_cast<std::size_t>(n);
  }
  return ok();
}

Result<std::string> Socket::read_exact(std::size_t n, std::optional<Clock::time_point> until) {
  std::string out(n, '\0');
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = recv(fd_, out.data() + got, n - got, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!wait_for(POLLIN, until)) return fail("no i3 IPC reply in time");
      continue;
    }
    if (r == 0) return fail("the i3 IPC socket closed");
    if (r < 0) return fail(std::string("recv: ") + std::strerror(errno));
    got += static_cast<std::size_t>(r);
  }
  return out;
}

Result<Socket::Frame> Socket::next() { return next_until(std::nullopt); }

Result<Socket::Frame> Socket::next_until(std::optional<Clock::time_point> until) {
  auto head = read_exact(kHeaderSize, until);
  if (!head) return fail(head.error());
  auto h = decode_header(*head);
  if (!h) return fail(h.error());
  auto body = read_exact(h->length, until);
  if (!body) return fail(body.error());
  return Frame{h->type, std::move(*body)};
}

void Socket::shut() { shutdown(fd_, SHUT_RDWR); }

bool Socket::readable(int timeout_ms) {
  pollfd p{fd_, POLLIN, 0};
  int ready = 0;
  do ready = poll(&p, 1, timeout_ms);
  while (ready < 0 && errno == EINTR);
  return ready > 0;
}

Result<nlohmann::json> Socket::request(Message type, const std::string& payload,
                                       Clock::time_point until) {
  std::lock_guard lock(mu_);
  const auto t = static_cast<std::uint32_t>(type);
  if (Status s = send_all(encode(t, payload), until); !s) return fail(s.error());
  for (;;) {
    auto frame = next_until(until);
    if (!frame) return fail(frame.error());
    if (frame->type != t) continue;  // an event, on a connection that subscribed
    return parse_reply(frame->payload);
  }
}

}  // namespace lumbrex::platform::i3ipc
