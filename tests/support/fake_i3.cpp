#include "fake_i3.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/i3ipc/wire.hpp"

namespace lumbrex::testing {
namespace i3 = platform::i3ipc;

namespace {

bool write_all(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

FakeI3::FakeI3() {
  char dir[] = "/tmp/fake-i3-XXXXXX";
  dir_ = mkdtemp(dir);
  path_ = dir_ + "/ipc.sock";
  answers_[static_cast<std::uint32_t>(i3::Message::run_command)] = R"([{"success":true}])";
  answers_[static_cast<std::uint32_t>(i3::Message::get_workspaces)] =
      R"([{"name":"1","visible":true,"output":"fake","rect":{"x":0,"y":0,"width":1280,"height":720}}])";
  answers_[static_cast<std::uint32_t>(i3::Message::subscribe)] = R"({"success":true})";
  answers_[static_cast<std::uint32_t>(i3::Message::get_outputs)] =
      R"([{"name":"fake","active":true,"primary":true,"rect":{"x":0,"y":0,"width":1280,"height":720}}])";
  answers_[static_cast<std::uint32_t>(i3::Message::get_tree)] =
      R"({"id":1,"type":"root","nodes":[]})";
  listen_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path_.c_str(), sizeof(addr.sun_path) - 1);
  if (bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
      ::listen(listen_, 16) != 0)
    std::abort();
  wake_ = eventfd(0, EFD_CLOEXEC);
  thread_ = std::thread([this] { serve(); });
}

FakeI3::~FakeI3() {
  std::uint64_t one = 1;
  (void)!write(wake_, &one, sizeof one);
  thread_.join();
  close(listen_);
  close(wake_);
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

void FakeI3::answer(std::uint32_t type, std::string payload) {
  std::lock_guard lock(mu_);
  answers_[type] = std::move(payload);
}

void FakeI3::hold(std::uint32_t type) {
  std::lock_guard lock(mu_);
  held_[type] = true;
}

int FakeI3::event(std::uint32_t type, const std::string& payload) {
  std::lock_guard lock(mu_);
  int sent = 0;
  for (int fd : subscribed_) sent += write_all(fd, i3::encode(type, payload));
  return sent;
}

void FakeI3::silence(bool on) {
  std::lock_guard lock(mu_);
  silent_ = on;
}

std::vector<std::string> FakeI3::commands() {
  std::lock_guard lock(mu_);
  return commands_;
}

int FakeI3::received(std::uint32_t type) {
  std::lock_guard lock(mu_);
  return received_[type];
}

void FakeI3::on_message(int fd, std::uint32_t type, const std::string& payload) {
  std::lock_guard lock(mu_);
  ++received_[type];
  if (type == static_cast<std::uint32_t>(i3::Message::run_command)) commands_.push_back(payload);
  if (type == static_cast<std::uint32_t>(i3::Message::subscribe)) subscribed_.push_back(fd);
  if (silent_) return;
  const std::string reply = i3::encode(type, answers_[type]);
  (void)write_all(fd, held_[type] ? reply.substr(0, 1) : reply);
}

void FakeI3::serve() {
  struct Client {
    int fd;
    std::string in;
  };
  std::vector<Client> clients;
  for (;;) {
    std::vector<pollfd> fds{{wake_, POLLIN, 0}, {listen_, POLLIN, 0}};
    for (const Client& c : clients) fds.push_back({c.fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents) break;
    if (fds[1].revents & POLLIN) {
      const int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) clients.push_back({fd, {}});
    }
    for (std::size_t i = 2; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      Client& c = clients[i - 2];
      char buf[65536];
      const ssize_t n = recv(c.fd, buf, sizeof buf, 0);
      if (n <= 0) {
        std::lock_guard lock(mu_);
        std::erase(subscribed_, c.fd);
        close(c.fd);
        c.fd = -1;
        continue;
      }
      c.in.append(buf, static_cast<std::size_t>(n));
      while (c.in.size() >= i3::kHeaderSize) {
        auto h = i3::decode_header(c.in);
        if (!h || c.in.size() < i3::kHeaderSize + h->length) break;
        const std::string payload = c.in.substr(i3::kHeaderSize, h->length);
        c.in.erase(0, i3::kHeaderSize + h->length);
        on_message(c.fd, h->type, payload);
      }
    }
    std::erase_if(clients, [](const Client& c) { return c.fd < 0; });
  }
  for (const Client& c : clients) close(c.fd);
}

}  // namespace lumbrex::testing
