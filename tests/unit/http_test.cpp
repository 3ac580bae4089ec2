#include "net/http.hpp"

#include <gtest/gtest.h>

#include <atomic>

#include "http_server.hpp"

namespace lumbrex::net {
namespace {
using testing::LoopbackServer;
using namespace std::chrono_literals;

TEST(Http, SendsHeadersAndBodyAndReturnsTheAnswerWhateverItsStatus) {
  LoopbackServer server;
  server.routes().Post("/events", [](const httplib::Request&, httplib::Response& res) {
    res.status = 503;
    res.set_content("busy", "text/plain");
  });
  auto r = perform({.method = "POST",
                    .url = server.base_url() + "/events?x=1",
                    .headers = {{"X-Product-Key", "k-1"}, {"Content-Type", "application/json"}},
                    .body = R"({"a":1})"});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->status, 503);
  EXPECT_EQ(r->body, "busy");
  EXPECT_EQ(r->content_type, "text/plain");
  // The server records a request once its answer is on the wire, which may be after the
  // client has read it.
  ASSERT_TRUE(server.wait_for_requests(1));
  auto seen = server.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].raw_target, "/events?x=1");
  EXPECT_EQ(seen[0].body, R"({"a":1})");
  EXPECT_EQ(seen[0].headers.find("x-product-key")->second, "k-1");
}

TEST(Http, StreamsTheBodyAndStopsWhenTheReaderSaysSo) {
  LoopbackServer server;
  std::string big(1 << 20, 'z');
  server.routes().Get("/pkg", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(big, "application/octet-stream");
  });
  std::size_t got = 0;
  std::uint64_t last_progress = 0;
  auto whole = perform({.url = server.base_url() + "/pkg",
                        .on_body =
                            [&](std::string_view piece) {
                              got += piece.size();
                              return true;
                            },
                        .on_progress = [&](std::uint64_t n, auto) { last_progress = n; }});
  ASSERT_TRUE(whole) << whole.error();
  EXPECT_EQ(got, big.size());
  EXPECT_TRUE(whole->body.empty());
  EXPECT_EQ(last_progress, big.size());

  auto cut = perform(
      {.url = server.base_url() + "/pkg", .on_body = [](std::string_view) { return false; }});
  EXPECT_FALSE(cut);
}

TEST(Http, FailsWithinItsTimeLimitAndOnlySpeaksHttp) {
  // Declared first, so that it outlives the server whose handler waits on it.
  std::atomic<bool> release{false};
  LoopbackServer server;
  server.routes().Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
    while (!release) std::this_thread::sleep_for(10ms);
    res.set_content("late", "text/plain");
  });
  auto slow = perform({.url = server.base_url() + "/slow", .timeout = 300ms});
  release = true;
  EXPECT_FALSE(slow);
  EXPECT_FALSE(perform({.url = "file:///etc/hostname"}));
  EXPECT_FALSE(perform({.url = "http://127.0.0.1:1/closed"}));
}

}  // namespace
}  // namespace lumbrex::net
