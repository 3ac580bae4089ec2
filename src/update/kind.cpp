#include "update/kind.hpp"

#include <array>

namespace lumbrex::update {
namespace {
// Order matters: the first one named anywhere in the text wins.
constexpr std::array<std::string_view, 7> kNamed = {"pkg", "dmg",      "exe", "msi",
                                                    "zip", "appimage", "deb"};

std::optional<std::string> named_in(std::string_view text) {
  std::string lower(text);
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (auto ext : kNamed)
    if (lower.find("." + std::string(ext)) != std::string::npos) return std::string(ext);
  return std::nullopt;
}
}  // namespace

void BodySample::add(std::string_view piece) {
  size_ += piece.size();
  if (head_.size() < 8) head_.append(piece.substr(0, 8 - head_.size()));
  if (piece.size() >= kTail) {
    tail_.assign(piece.substr(piece.size() - kTail));
  } else {
    tail_.append(piece);
    if (tail_.size() > kTail) tail_.erase(0, tail_.size() - kTail);
  }
}

std::string guess_ext(const BodySample& body, std::string_view url,
                      const std::optional<std::string>& content_disposition) {
  if (content_disposition)
    if (auto ext = named_in(*content_disposition)) return *ext;
  if (auto ext = named_in(url)) return *ext;
  std::string_view head = body.head();
  if (head.starts_with("xar!")) return "pkg";
  if (head.starts_with("PK")) return "zip";
  if (head.starts_with("MZ")) return "exe";
  if (body.size() >= BodySample::kTail && body.tail().starts_with("koly")) return "dmg";
  if (head.starts_with("!<arch>\n")) return "deb";
  if (head.starts_with("\x7f"
                       "ELF"))
    return "appimage";
  return "dmg";
}

std::string guess_ext(std::string_view body, std::string_view url,
                      const std::optional<std::string>& content_disposition) {
  BodySample sample;
  sample.add(body);
  return guess_ext(sample, url, content_disposition);
}

}  // namespace lumbrex::update
