#pragma once
// What kind of package a download is, so that the desktop picks the right handler for it: from
// the Content-Disposition header, else from the address, else from the first and last bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumbrex::update {

// The only bytes of a package that the kind depends on, kept while the body streams past.
class BodySample {
 public:
  static constexpr std::size_t kTail = 512;
  void add(std::string_view piece);
  std::string_view head() const { return head_; }  // up to the first 8 bytes
  std::string_view tail() const { return tail_; }  // up to the last 512 bytes
  std::uint64_t size() const { return size_; }

 private:
  std::string head_, tail_;
  std::uint64_t size_ = 0;
};

// "pkg", "dmg", "exe", "msi", "zip", "appimage" or "deb".
std::string guess_ext(const BodySample& body, std::string_view url,
                      const std::optional<std::string>& content_disposition);
std::string guess_ext(std::string_view body, std::string_view url,
                      const std::optional<std::string>& content_disposition);

}  // namespace lumbrex::update
