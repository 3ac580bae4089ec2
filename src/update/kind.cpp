#include "update/kind.hpp"

#include <glib.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <array>
#include <memory>

#include "util/i18n.hpp"

namespace lumbrex::update {
namespace {
constexpr std::array<std::string_view, 7> kKnown = {"pkg", "dmg",      "exe", "msi",
                                                    "zip", "appimage", "deb"};

std::string lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = static_cast<char>(g_ascii_tolower(c));
  return out;
}

std::string percent_decoded(std::string_view text) {
  // A separator or a NUL that only decoding would bring is not part of a name.
  std::unique_ptr<char, decltype(&g_free)> decoded(
      g_uri_unescape_segment(text.data(), text.data() + text.size(), "/\\"), g_free);
  return decoded ? std::string(decoded.get()) : std::string(text);
}

std::string_view after_last_separator(std::string_view path) {
  auto cut = path.find_last_of("/\\");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// The known kind a file name ends in, or "".
std::string kind_of_name(std::string_view name) {
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return "";
  std::string ext = lower(name.substr(dot + 1));
  bool known = std::find(kKnown.begin(), kKnown.end(), ext) != kKnown.end();
  return known ? ext : "";
}

// The file name a Content-Disposition header gives (filename*, else filename; libsoup keeps only
// its last path component), or "".
std::string disposition_file_name(const std::string& header) {
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Disposition", header.c_str());
  GHashTable* params = nullptr;
  std::string name;
  if (soup_message_headers_get_content_disposition(headers, nullptr, &params)) {
    auto* value = static_cast<const char*>(g_hash_table_lookup(params, "filename"));
    if (value) name = value;
    g_hash_table_destroy(params);
  }
  soup_message_headers_unref(headers);
  return name;
}

// The last segment of the address's path, decoded; "" for an address that does not parse.
std::string last_path_segment(std::string_view url) {
  GUri* parsed = g_uri_parse(std::string(url).c_str(), G_URI_FLAGS_ENCODED_PATH, nullptr);
  if (!parsed) return "";
  std::string path = g_uri_get_path(parsed);
  g_uri_unref(parsed);
  return percent_decoded(after_last_separator(path));
}

// What the first (and last) bytes are, or "".
std::string kind_of_bytes(const BodySample& body) {
  std::string_view head = body.head();
  if (head.starts_with("!<arch>\n")) return "deb";
  if (head.starts_with("\x7f"
                       "ELF"))
    return "appimage";
  if (head.starts_with("xar!")) return "pkg";
  if (head.starts_with("PK")) return "zip";
  if (head.starts_with("MZ")) return "exe";
  if (body.size() >= BodySample::kTail && body.tail().starts_with("koly")) return "dmg";
  return "";
}

std::string refused(const std::string& why) { return fill(_("%s — 설치를 중단합니다."), why); }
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

bool installable_kind(std::string_view kind) { return kind == "deb" || kind == "appimage"; }

Result<std::string> guess_ext(const BodySample& body, std::string_view final_url,
                              const std::optional<std::string>& content_disposition) {
  std::string named;
  if (content_disposition) named = kind_of_name(disposition_file_name(*content_disposition));
  if (named.empty()) named = kind_of_name(last_path_segment(final_url));
  std::string actual = kind_of_bytes(body);

  if (!named.empty() && !installable_kind(named))
    return fail(refused(fill(_("이 시스템에서 설치할 수 없는 패키지 형식입니다(.%s)"), named)));
  if (!named.empty() && named != actual)
    return fail(
        refused(actual.empty()
                    ? fill(_("패키지 형식 확인 실패(이름은 .%s, 내용은 알 수 없는 형식)"), named)
                    : fill(_("패키지 형식 확인 실패(이름은 .%1$s, 내용은 .%2$s)"), named, actual)));
  if (actual.empty()) return fail(refused(_("패키지 형식 확인 실패(알 수 없는 형식)")));
  if (!installable_kind(actual))
    return fail(refused(fill(_("이 시스템에서 설치할 수 없는 패키지 형식입니다(.%s)"), actual)));
  return actual;
}

Result<std::string> guess_ext(std::string_view body, std::string_view final_url,
                              const std::optional<std::string>& content_disposition) {
  BodySample sample;
  sample.add(body);
  return guess_ext(sample, final_url, content_disposition);
}

}  // namespace lumbrex::update
