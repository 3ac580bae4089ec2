// Telemetry as the running program does it: the start-up report from the setup step, the
// commands, and the exit report that may hold up an exit for its time limit and no longer.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "app_process.hpp"
#include "http_server.hpp"

namespace lumbrex::test {
namespace {
using testing::LoopbackServer;
using json = nlohmann::json;

constexpr const char* kPath = "/api/v1/telemetry/events";
constexpr const char* kKey = "QLBXPK01a1B2c3D4e5F6g7H8i9J0k1L2m3N4o5P6";

TEST(Telemetry, StartUpReportCommandsAndAnExitThatTheServiceNeverAnswers) {
  TempHome home;
  // What the handler touches comes first, so that it outlives the server's threads.
  std::mutex mutex;
  std::vector<json> bodies;  // as they arrive, also those never answered
  std::atomic<bool> release{false};
  LoopbackServer server;
  server.routes().Post(kPath, [&](const httplib::Request& req, httplib::Response& res) {
    auto body = json::parse(req.body, nullptr, false);
    {
      std::lock_guard lock(mutex);
      bodies.push_back(body);
    }
    if (body.is_object() && body["events"][0]["type"] == "exit")
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    res.set_content("{}", "application/json");
  });
  auto types = [&] {
    std::lock_guard lock(mutex);
    std::vector<std::string> out;
    for (const auto& b : bodies) out.push_back(b["events"][0]["type"]);
    std::sort(out.begin(), out.end());
    return out;
  };

  AppProcess app(home);
  app.set_env("LUMBREX_TELEMETRY_URL", server.base_url() + kPath);
  app.set_env("LUMBREX_PRODUCT_KEY", kKey);
  app.set_env("LANGUAGE", "ko_KR.UTF-8");
  app.set_eval_script(R"(
    report('before', await lumbrex.invoke('telemetry_status'));
    await lumbrex.invoke('set_telemetry', {enabled: true});
    report('after', await lumbrex.invoke('telemetry_status'));
  )");
  ASSERT_TRUE(app.start());
  EXPECT_EQ(app.wait_for_report("before"), json({{"ok", "undecided"}}));
  EXPECT_EQ(app.wait_for_report("after"), json({{"ok", "granted"}}));
  // The setup step's install and launch, and the launch of turning reports on.
  ASSERT_TRUE(wait_until([&] { return types().size() >= 3; }, 20s));
  EXPECT_EQ(types(), (std::vector<std::string>{"install", "launch", "launch"}));
  auto id = home.read("client_id");
  ASSERT_TRUE(id);
  for (const auto& r : server.requests()) {
    EXPECT_EQ(r.headers.find("X-Product-Key")->second, kKey);
    auto b = json::parse(r.body);
    EXPECT_EQ(b["client_id"], *id);
    EXPECT_EQ(b["events"][0]["locale"], "ko-KR");
  }

  ASSERT_TRUE(app.send_signal(SIGTERM));
  auto status = app.wait_exit(20s);
  release = true;
  EXPECT_EQ(status, 0);
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(bodies.size(), 4u);
    const auto& exit = bodies.back()["events"][0];
    EXPECT_EQ(exit["type"], "exit");
    EXPECT_TRUE(exit["meta"]["session_seconds"].is_number_unsigned()) << exit.dump();
  }
  // The key is the vendor's secret: it never reaches the log or the output.
  for (const auto& line : app.log_lines()) EXPECT_EQ(line.find(kKey), std::string::npos) << line;
  EXPECT_EQ(app.output().find(kKey), std::string::npos);
  if (HasFailure()) print_run(app);
}

}  // namespace
}  // namespace lumbrex::test
