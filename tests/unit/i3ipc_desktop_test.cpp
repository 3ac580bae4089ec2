// The i3 IPC backend against a fake i3 in the test (a Unix socket speaking the i3 framing), where
// the peer can send what neither i3 nor sway would: bytes that are not UTF-8, trees of any depth,
// fields of the wrong kind, windows that claim our pid, bursts of events.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "fake_i3.hpp"
#include "platform/i3ipc/desktop.hpp"
#include "platform/i3ipc/reply.hpp"
#include "platform/i3ipc/socket.hpp"
#include "platform/i3ipc/tree.hpp"
#include "platform/i3ipc/wire.hpp"
#include "platform/x11/window_model.hpp"
#include "wait.hpp"

namespace lumbrex::platform::i3ipc {
namespace {

using lumbrex::testing::FakeI3;
using lumbrex::testing::wait_until;
using nlohmann::json;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kTree = static_cast<std::uint32_t>(Message::get_tree);
constexpr auto kWorkspaces = static_cast<std::uint32_t>(Message::get_workspaces);
constexpr auto kOutputs = static_cast<std::uint32_t>(Message::get_outputs);
constexpr auto kCommand = static_cast<std::uint32_t>(Message::run_command);

// A workspace "1" (visible in the fake's default answer) holding these windows.
std::string tree_of(const std::string& windows) {
  return R"({"id":1,"type":"root","nodes":[{"id":2,"type":"output","name":"fake","nodes":[
    {"id":3,"type":"workspace","name":"1","nodes":[)" +
         windows + "]}]}]}";
}

std::string window(int con, int x_id, std::uint32_t pid, const std::string& cls,
                   const std::string& rect = R"({"x":0,"y":0,"width":400,"height":300})") {
  return R"({"id":)" + std::to_string(con) + R"(,"type":"con","name":"w)" + std::to_string(con) +
         R"(","window":)" + std::to_string(x_id) + R"(,"pid":)" + std::to_string(pid) +
         R"(,"window_properties":{"class":")" + cls + R"("},"rect":)" + rect + "}";
}

// "nodes" nested depth times, a window at the bottom.
std::string deep_tree(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += R"({"type":"con","nodes":[)";
  s += window(9, 900, 1, "Deep");
  for (int i = 0; i < depth; ++i) s += "]}";
  return tree_of(s);
}

// Whether the backend's event thread subscribed and read its first copy, after the one read
// while opening: GET_OUTPUTS is the last message of each.
bool followed(FakeI3& peer) {
  return wait_until([&] {
    return peer.received(static_cast<std::uint32_t>(Message::subscribe)) >= 1 &&
           peer.received(kOutputs) >= 2;
  });
}

std::unique_ptr<Desktop> open(const FakeI3& peer) {
  auto d = open_desktop(peer.path());
  EXPECT_TRUE(d) << (d ? "" : d.error());
  return d ? std::move(*d) : nullptr;
}

TEST(I3Reply, BytesThatAreNotUtf8AreRepairedAndDeepTreesRefused) {
  // One window's class as a program set it, in Latin-1: the rest of the tree still reads.
  auto tree = parse_reply(tree_of(window(5, 500, 1, "caf\xe9") + "," + window(6, 600, 1, "ok")));
  ASSERT_TRUE(tree) << tree.error();
  const auto all = windows_of(*tree, {"1"});
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].app, "caf\xef\xbf\xbd");
  EXPECT_EQ(all[1].app, "ok");

  // 50,000 levels, 1.2 MB: refused as a whole, built never.
  const auto deep = parse_reply(deep_tree(50000));
  ASSERT_FALSE(deep);
  EXPECT_NE(deep.error().find("nested deeper"), std::string::npos) << deep.error();
  EXPECT_TRUE(parse_reply(deep_tree(100))) << "as deep as a real tree";
}

TEST(I3Tree, ADeepTreeBuiltElsewhereIsWalkedWithoutRecursion) {
  json n = {{"id", 9}, {"type", "con"}, {"window", 900}, {"pid", 1}};
  for (int i = 0; i < 200000; ++i) {
    json parent = {{"type", "con"}, {"nodes", json::array()}};
    parent["nodes"].push_back(std::move(n));
    n = std::move(parent);
  }
  json root = {{"type", "workspace"}, {"name", "1"}, {"nodes", json::array()}};
  root["nodes"].push_back(json::parse(window(5, 500, 1, "Shallow")));
  root["nodes"].push_back(std::move(n));
  const auto all = windows_of(root, {"1"});
  ASSERT_EQ(all.size(), 1u) << "the window below the cap is not looked for";
  EXPECT_EQ(all[0].app, "Shallow");
}

TEST(I3Desktop, OneWindowOfBadBytesLeavesTheOthersListed) {
  FakeI3 peer;
  peer.answer(kTree, tree_of(window(5, 500, 1, "\xff\xfe") + "," + window(6, 600, 1, "XTerm")));
  auto d = open(peer);
  ASSERT_TRUE(d);
  const auto rows = d->diagnose();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].title, "w5");
  EXPECT_EQ(rows[1].title, "w6");
}

TEST(I3Desktop, AReadThatFailsIsAnErrorAndNoEmptyList) {
  FakeI3 peer;
  auto d = open(peer);
  ASSERT_TRUE(d);
  d->watch([] {});
  ASSERT_TRUE(d->checked_windows()) << "an empty desktop is a list";
  // The copy is read again after each event: one is sent until the read it causes shows.
  auto after_events = [&](const std::function<bool()>& pred) {
    return wait_until([&] {
      (void)peer.event(kWindowEvent, R"({"change":"title"})");
      return pred();
    });
  };
  for (const std::string& bad : {std::string("{not json"), deep_tree(50000)}) {
    peer.answer(kTree, bad);
    ASSERT_TRUE(after_events([&] { return !d->checked_windows(); })) << bad.substr(0, 40);
    EXPECT_TRUE(d->windows().empty());
    peer.answer(kTree, tree_of(""));
    ASSERT_TRUE(after_events([&] { return d->checked_windows().ok(); }));
  }
}

// A peer that stops answering after the first state, whether it says nothing at all or sends
// a reply's first byte and never the rest: the reads answer from the copy while it holds, and
// each operation ends at its deadline.
TEST(I3Desktop, APeerThatStopsAnsweringLeavesTheReadsToTheCopyAndEndsTheOperations) {
  const auto other = static_cast<std::uint32_t>(getppid());
  const Rect at{10, 20, 400, 300};
  for (const bool dribble : {false, true}) {
    SCOPED_TRACE(dribble ? "first byte only" : "silent");
    FakeI3 peer;
    // And a Wayland window, which is asked to close through the peer whatever it takes.
    peer.answer(kTree, tree_of(window(5, 500, other, "XTerm",
                                      R"({"x":10,"y":20,"width":400,"height":300})") +
                               R"(,{"id":7,"type":"con","name":"w7","app_id":"foot","pid":)" +
                               std::to_string(other) +
                               R"(,"nodes":[],"rect":{"x":0,"y":0,"width":50,"height":50}})"));
    auto d = open(peer);
    ASSERT_TRUE(d);
    ASSERT_TRUE(followed(peer));
    if (dribble) {
      for (std::uint32_t type : {kTree, kWorkspaces, kOutputs, kCommand}) peer.hold(type);
    } else {
      peer.silence(true);
    }

    auto listed = d->checked_windows();
    ASSERT_TRUE(listed) << listed.error();
    ASSERT_EQ(listed->size(), 2u);
    EXPECT_EQ((*listed)[0].hwnd, 500);
    EXPECT_EQ(d->frame(500), at);
    EXPECT_EQ(d->owner(500), other);
    EXPECT_NE(d->describe(500).find("title='w5'"), std::string::npos) << d->describe(500);
    EXPECT_EQ(d->screens().size(), 1u);
    EXPECT_TRUE(d->controllable());

    const int sent = peer.received(kCommand);
    auto close = std::async(std::launch::async, [&] { return d->request_close(kConIdBase + 7); });
    ASSERT_EQ(close.wait_for(60s), std::future_status::ready) << "the close never ended";
    const Status closed = close.get();
    ASSERT_FALSE(closed);
    EXPECT_EQ(closed.error(), "창을 닫지 못했습니다");
    auto minimise = std::async(std::launch::async, [&] { d->minimize(500); });
    ASSERT_EQ(minimise.wait_for(60s), std::future_status::ready) << "the minimise never ended";
    EXPECT_EQ(peer.received(kCommand), sent + 2) << "each was asked for once";
    EXPECT_EQ(d->frame(500), at) << "the copy stands while the peer holds";
  }
}

TEST(I3Desktop, FieldsOfTheWrongKindEndNoThread) {
  FakeI3 peer;
  peer.answer(kWorkspaces,
              R"([7,{"name":1,"visible":"yes","output":[],"rect":{"x":"0"}},
                  {"name":"1","visible":true,"output":"fake","rect":"wide"}])");
  peer.answer(kOutputs, R"([null,{"name":5,"active":"yes"},
      {"name":"fake","active":true,"primary":"no","rect":{"x":"a","y":0,"width":1e3,"height":-1}}])");
  peer.answer(kTree, tree_of(R"({"id":"x","type":"con","window":"5","pid":"1","sticky":"yes",
      "border":0,"name":["t"],"window_properties":"XTerm","rect":{"x":null},"geometry":7,
      "deco_rect":"d","focus":"none","floating_nodes":{},"nodes":[]},)" +
                             window(6, 600, 4242, "XTerm")));
  auto d = open(peer);
  ASSERT_TRUE(d);
  std::atomic<int> told{0};
  d->watch([&] { ++told; });
  ASSERT_TRUE(wait_until([&] { return told > 0; }));
  ASSERT_TRUE(followed(peer));
  ASSERT_EQ(peer.event(kWindowEvent, R"({"change":"new","container":"odd"})"), 1);
  ASSERT_TRUE(wait_until([&] { return told > 1; }));
  EXPECT_EQ(d->screens().size(), 1u);
  EXPECT_FALSE(d->diagnose().empty());
}

TEST(I3Desktop, OnlyTheWindowsWeNamedAreTreatedAsOurs) {
  // Both claim our pid; only 600 is ours, named with its place.
  const auto own = static_cast<std::uint32_t>(getpid());
  FakeI3 peer;
  peer.answer(kTree,
              tree_of(window(5, 500, own, "Impostor") + "," +
                      window(6, 600, own, "Lumbrex", R"({"x":0,"y":0,"width":900,"height":36})")));
  auto d = open(peer);
  ASSERT_TRUE(d);
  d->place_own(600, {0, 0, 900, 36});
  // Named after the backend read the tree: the next event's read floats it, as i3 tells of a
  // window it maps.
  std::vector<std::string> floated;
  ASSERT_TRUE(wait_until([&] {
    (void)peer.event(kWindowEvent, R"({"change":"new"})");
    floated.clear();
    for (const std::string& c : peer.commands())
      if (c.find("sticky enable") != std::string::npos) floated.push_back(c);
    return !floated.empty();
  }));
  ASSERT_EQ(floated.size(), 1u);
  EXPECT_EQ(floated[0].rfind("[con_id=6] ", 0), 0u) << floated[0];
}

TEST(I3Desktop, ABurstOfEventsIsToldAtMostOnceAFrame) {
  FakeI3 peer;
  auto d = open(peer);
  ASSERT_TRUE(d);
  std::mutex mu;
  std::vector<Clock::time_point> told;
  auto count = [&] {
    std::lock_guard lock(mu);
    return told.size();
  };
  d->watch([&] {
    std::lock_guard lock(mu);
    told.push_back(Clock::now());
  });
  ASSERT_TRUE(wait_until([&] { return count() > 0; }));
  ASSERT_TRUE(followed(peer));
  // Each event once the one before was told: a desktop that notifies on every event tells at
  // once, every time.
  for (int i = 0; i < 8; ++i) {
    const std::size_t before = count();
    ASSERT_EQ(peer.event(kWindowEvent, R"({"change":"title"})"), 1);
    ASSERT_TRUE(wait_until([&] { return count() > before; })) << "event " << i << " untold";
  }
  std::lock_guard lock(mu);
  for (std::size_t i = 1; i < told.size(); ++i)
    EXPECT_GE(told[i] - told[i - 1], window_model::kNotifyGap) << "calls " << i - 1 << ", " << i;
}

// A stream of events on a subscribed connection while the reply never comes: the request still
// ends at its one deadline.
TEST(I3Socket, EventsDoNotStretchARequestsDeadline) {
  FakeI3 peer;
  auto s = Socket::open(peer.path());
  ASSERT_TRUE(s) << s.error();
  ASSERT_TRUE((*s)->request(Message::subscribe, R"(["window"])"));
  peer.silence(true);
  std::atomic<bool> done{false};
  std::thread events([&] {
    while (!done) {
      (void)peer.event(kWindowEvent, R"({"change":"title"})");
      std::this_thread::sleep_for(10ms);  // a stream of events, not a wait for something
    }
  });
  auto asked = std::async(std::launch::async, [&] { return (*s)->request(Message::get_tree); });
  const bool ended = asked.wait_for(60s) == std::future_status::ready;
  done = true;
  events.join();
  ASSERT_TRUE(ended) << "the request never ended";
  const auto reply = asked.get();
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "no i3 IPC reply in time");
}

// A socket whose peer runs as another user: the path may come from anyone.
TEST(I3Socket, APeerOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a peer as another user";
  char dir[] = "/tmp/i3-other-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  ASSERT_EQ(chmod(dir, 0777), 0);
  const std::string path = std::string(dir) + "/ipc.sock";
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || listen(fd, 4) != 0)
      _exit(1);
    (void)!write(ready[1], "r", 1);
    // Answers every GET_WORKSPACES as i3 would, for as long as the test keeps the connection.
    const int c = accept(fd, nullptr, nullptr);
    char buf[64];
    while (read(c, buf, sizeof buf) > 0) {
      const std::string reply = encode(kWorkspaces, "[]");
      (void)!write(c, reply.data(), reply.size());
    }
    _exit(0);
  }
  close(ready[1]);
  char r = 0;
  ASSERT_EQ(read(ready[0], &r, 1), 1);
  close(ready[0]);
  auto s = Socket::open(path);
  EXPECT_FALSE(s);
  if (!s) {
    EXPECT_NE(s.error().find("another user"), std::string::npos) << s.error();
  }
  s = fail("closed");
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  unlink(path.c_str());
  rmdir(dir);
}

}  // namespace
}  // namespace lumbrex::platform::i3ipc
