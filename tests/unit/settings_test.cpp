#include "config/settings.hpp"

#include <gtest/gtest.h>

#include <map>

namespace lumbrex::config {
namespace {

EnvLookup env_of(std::map<std::string, std::string> vars) {
  return [vars](const std::string& name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(Settings, EnvironmentWinsOverTheFileAndEmptyEnvironmentSwitchesOff) {
  auto file =
      nlohmann::json{{"UPDATE_CHECK_URL", "https://file.example/check"}, {"PRODUCT_KEY", 42}};
  EXPECT_EQ(resolve(kUpdateCheckUrl, file, env_of({})), "https://file.example/check");
  EXPECT_EQ(resolve(kUpdateCheckUrl, file,
                    env_of({{"LUMBREX_UPDATE_CHECK_URL", "https://env.example/c"}})),
            "https://env.example/c");
  EXPECT_EQ(resolve(kUpdateCheckUrl, file, env_of({{"LUMBREX_UPDATE_CHECK_URL", ""}})), "");
  // Only text values count; nothing is built in but the maker's site.
  EXPECT_EQ(resolve(kProductKey, file, env_of({})), "");
  EXPECT_EQ(resolve(kTelemetryUrl, nlohmann::json::array(), env_of({})), "");
  EXPECT_EQ(resolve(kSiteUrl, file, env_of({})), "https://quendorlabs.com");
}

TEST(Settings, ServiceAddressesMustBeHttpsOrLoopbackHttp) {
  struct Case {
    std::string url;
    bool accepted;
  };
  for (const auto& c : std::vector<Case>{
           {"https://updates.example.com/api/v1/updates/check", true},
           {"HTTPS://updates.example.com/x", true},
           {"http://127.0.0.1:8080/api", true},
           {"http://127.3.4.5/api", true},
           {"http://localhost:9/x", true},
           {"http://[::1]:9/x", true},
           {"http://updates.example.com/api", false},
           {"http://127.0.0.1.evil.example/api", false},
           {"http://128.0.0.1/api", false},
           {"ftp://127.0.0.1/x", false},
           {"file:///etc/passwd", false},
           {"not a url", false},
           {"", false},
       }) {
    auto r = checked_service_url(kUpdateCheckUrl, c.url);
    EXPECT_EQ(r.ok(), c.accepted) << c.url;
    if (!r) {
      EXPECT_NE(r.error().find("UPDATE_CHECK_URL"), std::string::npos) << r.error();
    }
  }
  EXPECT_NE(checked_service_url(kAdsUrl, "").error().find("꺼져"), std::string::npos);
}

}  // namespace
}  // namespace lumbrex::config
