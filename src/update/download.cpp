#include "update/download.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "config/settings.hpp"
#include "logger/log.hpp"
#include "net/http.hpp"
#include "update/digest.hpp"
#include "update/kind.hpp"
#include "util/i18n.hpp"

namespace lumbrex::update {
namespace {
constexpr std::uint64_t kUnknownLengthStep = 1 << 20;

// The folder of one download, made afresh with an unpredictable name and mode 0700 in the
// shared temporary directory, so that no other user can have put anything where the package
// goes. Removed again unless the package was kept in it.
class PrivateDir {
 public:
  explicit PrivateDir(const std::filesystem::path& base) {
    std::string name = (base / "Lumbrex-update-XXXXXX").string();
    if (::mkdtemp(name.data())) {
      path_ = name;
    } else {
      int err = errno;
      error_ = std::string(std::strerror(err)) + ": " + base.string();
    }
  }
  ~PrivateDir() {
    if (!path_.empty() && !kept_) ::rmdir(path_.c_str());
  }
  PrivateDir(const PrivateDir&) = delete;
  PrivateDir& operator=(const PrivateDir&) = delete;

  bool made() const { return !path_.empty(); }
  const std::filesystem::path& path() const { return path_; }
  const std::string& error() const { return error_; }
  void keep() { kept_ = true; }

 private:
  std::filesystem::path path_;
  std::string error_;
  bool kept_ = false;
};

// The package while it is not yet trusted: a name beside the final one, removed unless it was
// renamed.
class PartFile {
 public:
  explicit PartFile(const std::filesystem::path& dir) {
    std::string name = (dir / ".Lumbrex-update.XXXXXX").string();
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ >= 0)
      path_ = name;
    else
      error_ = std::strerror(errno);
  }
  ~PartFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  bool open() const { return fd_ >= 0; }
  const std::string& error() const { return error_; }

  bool write(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error_ = n < 0 ? std::strerror(errno) : "nothing was written";
        return false;
      }
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

  // Gives the file its final name and its mode: readable like any other download, and
  // executable too when it is a program.
  Status keep_as(const std::filesystem::path& target, mode_t mode) {
    if (::fchmod(fd_, mode) != 0 || ::close(fd_) != 0) {
      fd_ = -1;
      return fail(std::strerror(errno));
    }
    fd_ = -1;
    if (::rename(path_.c_str(), target.c_str()) != 0) return fail(std::strerror(errno));
    path_.clear();
    return ok();
  }

 private:
  int fd_ = -1;
  std::string path_;
  std::string error_;
};

std::string mismatch_text(const std::string& announced, const std::string& computed) {
  return fill(
      _("무결성 검증 실패(SHA-256 불일치) — 설치를 중단합니다.\nexpected=%1$s\nactual=%2$s"),
      announced, computed);
}
}  // namespace

bool ProgressSteps::due(std::uint64_t got, std::optional<std::uint64_t> total) {
  if (ended_) return false;
  if (total && got >= *total) return ended_ = true;  // the end is reported once
  if (got < next_) return false;
  next_ = got + (total ? std::max<std::uint64_t>(*total / 100, 1) : kUnknownLengthStep);
  return true;
}

std::filesystem::path temp_dir() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && tmp[0] ? std::filesystem::path(tmp) : std::filesystem::path("/tmp");
}

Result<std::filesystem::path> download_package(const std::string& url, const std::string& sha256,
                                               const ProgressFn& progress) {
  // The address comes from the service's answer by way of a page: it gets the same rule as
  // the service addresses themselves.
  if (config::judge_service_address(url) != config::AddressVerdict::usable)
    return fail(
        fill(_("다운로드 실패: 패키지 주소는 https여야 합니다 (http는 이 컴퓨터 안의 주소만): %s"),
             url));
  PrivateDir dir(temp_dir());
  if (!dir.made()) return fail(fill(_("저장 실패: %s"), dir.error()));
  PartFile part(dir.path());
  if (!part.open()) return fail(fill(_("저장 실패: %s"), part.error()));

  Sha256 sha;
  BodySample sample;
  bool write_failed = false;
  ProgressSteps steps;
  auto response = net::perform({
      .url = url,
      .timeout = kDownloadLimit,
      .on_body =
          [&](std::string_view piece) {
            sha.add(piece);
            sample.add(piece);
            if (!part.write(piece)) write_failed = true;
            return !write_failed;
          },
      .on_progress =
          [&](std::uint64_t got, std::optional<std::uint64_t> total) {
            if (progress && steps.due(got, total)) progress(got, total);
          },
      .max_body = kMaxPackage,
      .fail_on_http_error = true,
  });
  if (write_failed) return fail(fill(_("저장 실패: %s"), part.error()));
  if (!response) {
    // Before the first byte the request failed; after it, the reading did.
    if (sample.size() == 0) return fail(fill(_("다운로드 실패: %s"), response.error()));
    return fail(fill(_("다운로드 읽기 실패: %s"), response.error()));
  }
  if (sample.size() == 0) return fail(_("빈 파일이 다운로드되었습니다"));

  std::string computed = sha.hex();
  if (!digest_matches(computed, sha256)) return fail(mismatch_text(sha256, computed));

  // The name the package arrived under: that of the last address of any redirects.
  const std::string& arrived_at = response->final_url.empty() ? url : response->final_url;
  auto kind = guess_ext(sample, arrived_at, response->header("Content-Disposition"));
  if (!kind) return fail(kind.error());
  std::filesystem::path target = dir.path() / ("Lumbrex-update." + *kind);
  mode_t mode = *kind == "appimage" ? 0755 : 0644;
  if (auto kept = part.keep_as(target, mode); !kept)
    return fail(fill(_("저장 실패: %s"), kept.error()));
  dir.keep();
  logger::log_line("INFO", "update verified ok (" + std::to_string(sample.size()) + " bytes) -> " +
                               target.string());
  return target;
}

}  // namespace lumbrex::update
