#include "net/http.hpp"

#include <curl/curl.h>
#include <glib.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <tuple>

#include "config/settings.hpp"
#include "util/i18n.hpp"

namespace lumbrex::net {
namespace {
using Clock = std::chrono::steady_clock;

struct Transfer {
  const Request* request;
  Response response;
  std::uint64_t got = 0;
  bool stopped = false;
  long status = 0;        // of the response being read
  bool pointing = false;  // that response only points elsewhere: its body is not the answer
};

bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool hand_over(Transfer* t, const char* data, size_t n) {
  if (t->request->on_body) return t->request->on_body(std::string_view(data, n));
  t->response.body.append(data, n);
  return true;
}

size_t on_data(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  if (t->pointing) return n;
  std::uint64_t limit = t->request->max_body;
  size_t take = n;
  if (limit && t->got + n > limit) take = static_cast<size_t>(limit - t->got);
  t->got += take;
  if (take && !hand_over(t, data, take)) {
    t->stopped = true;
    return 0;  // curl ends the transfer with a write error
  }
  if (take < n) {
    t->response.truncated = true;
    return 0;
  }
  return n;
}

std::string trimmed(std::string_view s) {
  while (!s.empty() &&
         (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return std::string(s);
}

size_t on_header_line(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  std::string_view line(data, n);
  // Each response (an interim one, a redirect) starts with its status line; only the last
  // response's headers count.
  if (line.starts_with("HTTP/")) {
    t->response.headers.clear();
    t->pointing = false;
    auto space = line.find(' ');
    t->status =
        space == std::string_view::npos ? 0 : std::atol(trimmed(line.substr(space)).c_str());
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    std::string name = trimmed(line.substr(0, colon));
    if (is_redirect(t->status) && g_ascii_strcasecmp(name.c_str(), "Location") == 0)
      t->pointing = true;
    t->response.headers.emplace_back(std::move(name), trimmed(line.substr(colon + 1)));
  }
  return n;
}

int on_xfer(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  if (t->request->on_progress && now > 0 && !t->pointing) {
    std::optional<std::uint64_t> whole;
    if (total > 0) whole = static_cast<std::uint64_t>(total);
    t->request->on_progress(static_cast<std::uint64_t>(now), whole);
  }
  return 0;
}

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// "scheme://host:port" as curl connects to it, in lower case; "" when curl cannot read url.
std::string origin_of(const std::string& url) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), curl_url_cleanup);
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return "";
  std::string out;
  for (auto [part, flags, after] :
       {std::tuple{CURLUPART_SCHEME, 0u, "://"}, std::tuple{CURLUPART_HOST, 0u, ":"},
        std::tuple{CURLUPART_PORT, unsigned(CURLU_DEFAULT_PORT), ""}}) {
    char* text = nullptr;
    if (curl_url_get(u.get(), part, &text, flags) != CURLUE_OK || !text) return "";
    gchar* lower = g_ascii_strdown(text, -1);
    out.append(lower).append(after);
    g_free(lower);
    curl_free(text);
  }
  return out;
}

using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

// The request's headers for one hop: all of them at the origin; elsewhere only Content-Type, and
// that only along with the body.
Result<HeaderList> headers_for_hop(const Request& request, bool at_origin, bool with_body) {
  HeaderList list(nullptr, curl_slist_free_all);
  for (const auto& [name, value] : request.headers) {
    bool describes_body = g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0;
    if (!at_origin && !(describes_body && with_body)) continue;
    std::string line = name + ": " + value;
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (!grown) return fail(_("HTTP 요청을 준비하지 못했습니다"));
    list.release();
    list.reset(grown);
  }
  return list;
}

// What stays the same for every hop. Redirects are followed by perform rather than by curl, so
// that each address is judged before anything is sent to it and the headers stay with their
// origin.
void set_fixed_options(CURL* c, Transfer* t, char* error) {
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM for DNS time limits
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_data);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, t);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header_line);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, t);
  if (t->request->fail_on_http_error) curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  if (t->request->on_progress) {
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_xfer);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, t);
  }
  std::string ca = config::setting(config::kCaFile);
  if (!ca.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, ca.c_str());
}

void set_method(CURL* c, bool post, const std::string& body) {
  if (!post) {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    return;
  }
  curl_easy_setopt(c, CURLOPT_POST, 1L);
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
}

std::string refusal(const std::string& url, int hop) {
  return hop == 0 ? fill(_("요청 주소는 https여야 합니다 (http는 이 컴퓨터 안의 주소만): %s"), url)
                  : fill(_("리디렉션이 넘겨준 주소는 https여야 합니다 (http는 이 컴퓨터 안의 "
                           "주소만): %s"),
                         url);
}
}  // namespace

Result<Response> perform(const Request& request) {
  global_init();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return fail(_("HTTP 요청을 준비하지 못했습니다"));
  CURL* c = curl.get();
  Transfer t{&request, {}};
  char error[CURL_ERROR_SIZE] = {0};
  const auto deadline = Clock::now() + request.timeout;

  set_fixed_options(c, &t, error);
  std::string url = request.url;
  const std::string origin = origin_of(url);
  bool post = request.method == "POST";
  HeaderList headers(nullptr, curl_slist_free_all);  // the hop's, read by curl while it runs
  for (int hop = 0;; ++hop) {
    if (config::judge_service_address(url) != config::AddressVerdict::usable)
      return fail(refusal(url, hop));
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0)
      return fail("Operation timed out after " + std::to_string(request.timeout.count()) +
                  " milliseconds");
    auto hop_headers = headers_for_hop(request, hop == 0 || origin_of(url) == origin, post);
    if (!hop_headers) return Error{hop_headers.error()};
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, hop_headers->get());
    headers = std::move(*hop_headers);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
    set_method(c, post, request.body);

    error[0] = 0;
    t.status = 0;
    t.pointing = false;
    CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && t.response.truncated)) {
      if (t.stopped) return fail(_("전송을 중단했습니다"));
      return fail(error[0] ? std::string(error) : std::string(curl_easy_strerror(rc)));
    }
    if (t.response.truncated && request.fail_when_cut)
      return fail(curl_easy_strerror(CURLE_FILESIZE_EXCEEDED));
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &t.response.status);
    char* next = nullptr;
    if (is_redirect(t.response.status) &&
        curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &next) == CURLE_OK && next) {
      if (hop == kMaxRedirects)
        return fail("Maximum (" + std::to_string(kMaxRedirects) + ") redirects followed");
      // As curl and the browsers do: only 307 and 308 repeat a POST; the others are fetched.
      if (t.response.status != 307 && t.response.status != 308) post = false;
      url = next;
      continue;
    }
    break;
  }
  char* type = nullptr;
  if (curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
    t.response.content_type = type;
  t.response.final_url = url;
  return std::move(t.response);
}

std::optional<std::string> Response::header(std::string_view name) const {
  for (const auto& [n, v] : headers)
    if (n.size() == name.size() && g_ascii_strncasecmp(n.data(), name.data(), n.size()) == 0)
      return v;
  return std::nullopt;
}

}  // namespace lumbrex::net
