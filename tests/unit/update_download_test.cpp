// Downloading and verifying an update package from a real HTTPS service on 127.0.0.1, with
// TMPDIR in a temporary home: what is saved, under which kind, and that a failure leaves no file.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "http_server.hpp"
#include "scoped_env.hpp"
#include "temp_home.hpp"
#include "update/digest.hpp"
#include "update/download.hpp"
#include "update/kind.hpp"

namespace lumbrex::update {
namespace {
namespace fs = std::filesystem;
using testing::LoopbackServer;
using testing::Scheme;
using testing::TempHome;

const std::string kMismatch = "무결성 검증 실패(SHA-256 불일치) — 설치를 중단합니다.\nexpected=";

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& f : fs::directory_iterator(dir, ec)) out.push_back(f.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

class UpdateDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(tmp_);
    env_.set("TMPDIR", tmp_.string());
    env_.set("LUMBREX_CA_FILE", server_.ca_file());
  }
  // Serves body at path, with a Content-Disposition header when one is given.
  std::string serve(const std::string& path, std::string body, std::string disposition = "") {
    server_.routes().Get(
        path.substr(0, path.find('?')),
        [body = std::move(body), disposition](const httplib::Request&, httplib::Response& res) {
          if (!disposition.empty()) res.set_header("Content-Disposition", disposition);
          res.set_content(body, "application/octet-stream");
        });
    return server_.base_url() + path;
  }

  TempHome home_;
  fs::path tmp_ = home_.home() / "tmp";
  LoopbackServer server_{Scheme::https};
  testing::ScopedEnv env_;
};

TEST_F(UpdateDownload, SavesAVerifiedPackageUnderItsKindAndReportsProgress) {
  std::string body = "!<arch>\ndebian-binary   " + std::string(300000, 'd');
  std::string url = serve("/download/latest", body);
  std::uint64_t last = 0, calls = 0;
  std::optional<std::uint64_t> total;
  auto saved = download_package(url, sha256_hex(body), [&](std::uint64_t got, auto whole) {
    EXPECT_GE(got, last);
    last = got, total = whole, ++calls;
  });
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(*saved, tmp_ / "Lumbrex-update.deb");
  EXPECT_EQ(testing::read_file(*saved), body);
  EXPECT_EQ(names_in(tmp_), std::vector<std::string>{"Lumbrex-update.deb"});
  EXPECT_EQ(last, body.size());
  EXPECT_EQ(total, body.size());
  EXPECT_LE(calls, 102u) << "reported about once per percent";

  // A later one replaces the file of the same name.
  std::string again = "!<arch>\nsecond";
  ASSERT_TRUE(download_package(serve("/download/again", again), sha256_hex(again)));
  EXPECT_EQ(testing::read_file(tmp_ / "Lumbrex-update.deb"), again);
}

TEST_F(UpdateDownload, AcceptsTheAnnouncedDigestInAnyCaseWithSpaceAround) {
  std::string body =
      "\x7f"
      "ELF portable app";
  std::string url = serve("/app", body);
  std::string hex = sha256_hex(body);
  std::string upper = hex;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const std::string& announced : {upper, hex + "\n", "  " + hex + "\t"}) {
    auto saved = download_package(url, announced);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(saved->filename(), "Lumbrex-update.appimage");
  }
}

TEST_F(UpdateDownload, TheHeaderNamesTheKindBeforeTheAddressAndTheAddressBeforeTheBytes) {
  std::string body = "PK\x03\x04 zip bytes";
  struct Case {
    std::string path, disposition, kind;
  } cases[] = {
      {"/get/Lumbrex.dmg", "attachment; filename=\"Lumbrex-0.2.ZIP\"", "zip"},
      {"/get/Lumbrex-2.dmg?file=Lumbrex.pkg", "", "pkg"},
      {"/get/lumbrex_0.2_amd64.DEB", "", "deb"},
      {"/get/Lumbrex.AppImage.deb", "", "appimage"},
      {"/get/latest", "inline", "zip"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto saved = download_package(serve(c.path, body, c.disposition), sha256_hex(body));
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(saved->filename(), "Lumbrex-update." + c.kind);
  }
}

TEST_F(UpdateDownload, FailuresSayWhyAndLeaveNothingBehind) {
  std::string body = "!<arch>\npackage";
  std::string url = serve("/pkg.deb", body);
  std::string hex = sha256_hex(body);
  std::string empty_hex = sha256_hex("");
  // The body stops half way: the server said more was coming.
  server_.routes().Get("/broken", [](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(1 << 20, "application/octet-stream",
                             [](size_t offset, size_t, httplib::DataSink& sink) {
                               if (offset > 0) return false;
                               return sink.write(std::string(4096, 'b').data(), 4096);
                             });
  });
  struct Case {
    std::string url, sha, error;
  } cases[] = {
      {serve("/empty", ""), empty_hex, "빈 파일이 다운로드되었습니다"},
      {url, "", kMismatch + "\nactual=" + hex},
      {url, hex.substr(0, 63), kMismatch + hex.substr(0, 63) + "\nactual=" + hex},
      {url, empty_hex + "\n", kMismatch + empty_hex + "\n\nactual=" + hex},
      {server_.base_url() + "/nothing-here", hex, "다운로드 실패: "},
      {server_.base_url() + "/broken", hex, "다운로드 읽기 실패: "},
      {"http://updates.example.com/pkg.deb", hex, "다운로드 실패: "},
      {"file:///etc/hostname", hex, "다운로드 실패: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url + " " + c.sha);
    auto got = download_package(c.url, c.sha);
    ASSERT_FALSE(got);
    EXPECT_TRUE(got.error().starts_with(c.error)) << got.error();
    EXPECT_EQ(names_in(tmp_), std::vector<std::string>{});
  }
  auto seen = download_package(server_.base_url() + "/nothing-here", hex);
  EXPECT_NE(seen.error().find("404"), std::string::npos) << seen.error();
}

TEST_F(UpdateDownload, APackageBeyond512MiBIsCutThereAndFailsTheDigest) {
  // 600 MiB of one repeated random block, generated as it is sent.
  constexpr std::size_t kBlock = 1 << 20;
  std::string block(kBlock, '\0');
  std::mt19937 random(7);
  for (auto& c : block) c = static_cast<char>(random());
  server_.routes().Get("/huge.deb", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(600 * kBlock, "application/octet-stream",
                             [&](size_t offset, size_t length, httplib::DataSink& sink) {
                               size_t at = offset % kBlock;
                               return sink.write(block.data() + at, std::min(length, kBlock - at));
                             });
  });
  Sha256 first_512;
  for (int i = 0; i < 512; ++i) first_512.add(block);
  std::string announced(64, 'a');
  auto got = download_package(server_.base_url() + "/huge.deb", announced);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), kMismatch + announced + "\nactual=" + first_512.hex());
  EXPECT_EQ(names_in(tmp_), std::vector<std::string>{});
}

TEST(UpdateKind, BytesDecideWhenNeitherHeaderNorAddressNamesAKind) {
  std::string koly(600, 'x');
  koly.replace(600 - 512, 4, "koly");
  struct Case {
    std::string body, kind;
  } cases[] = {
      {"xar!....", "pkg"},
      {"PK\x03\x04", "zip"},
      {"MZ\x90", "exe"},
      {koly, "dmg"},
      {"!<arch>\ndebian", "deb"},
      {"\x7f"
       "ELF\x02",
       "appimage"},
      {"!<arch>", "dmg"},
      {"\x7f"
       "EL",
       "dmg"},
      {"plain", "dmg"},
      {"", "dmg"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(guess_ext(c.body, "https://x.example/latest", std::nullopt), c.kind) << c.body;
    // The same bytes arriving in small pieces.
    BodySample sample;
    for (std::size_t at = 0; at < c.body.size(); at += 7)
      sample.add(std::string_view(c.body).substr(at, 7));
    EXPECT_EQ(guess_ext(sample, "https://x.example/latest", std::nullopt), c.kind) << c.body;
  }
  // A header that names nothing known falls through to the address.
  EXPECT_EQ(guess_ext("MZ", "https://x.example/a.msi", "attachment; filename=a.txt"), "msi");
  // The fixed order of the list, not the position in the text.
  EXPECT_EQ(guess_ext("", "https://x.example/a.zip?also=b.pkg", std::nullopt), "pkg");
  EXPECT_EQ(guess_ext("", "https://x.example/a.deb?also=b.appimage", std::nullopt), "appimage");
}

TEST(UpdateProgress, AboutOncePerPercentAndTheEndOnce) {
  ProgressSteps steps;
  int reported = 0;
  for (std::uint64_t got = 0; got <= 10000; got += 7) reported += steps.due(got, 10000);
  EXPECT_GE(reported, 90);
  EXPECT_LE(reported, 101);
  EXPECT_TRUE(steps.due(10000, 10000));
  EXPECT_FALSE(steps.due(10000, 10000)) << "curl repeats the last figure";

  ProgressSteps unknown;
  int mib = 0;
  for (std::uint64_t got = 0; got <= (8u << 20); got += 4096) mib += unknown.due(got, std::nullopt);
  EXPECT_EQ(mib, 9);
}
}  // namespace
}  // namespace lumbrex::update
