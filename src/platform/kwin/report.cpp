#include "platform/kwin/report.hpp"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <unordered_set>

namespace lumbrex::platform::kwin {
namespace {

using Json = nlohmann::json;

std::string text(const Json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool flag(const Json& j, const char* key, bool otherwise) {
  auto it = j.find(key);
  return it != j.end() && it->is_boolean() ? it->get<bool>() : otherwise;
}

// A whole number in [lo, hi]; KWin's geometry is real-valued (a scaled output gives halves),
// which truncates toward zero as everywhere else.
std::optional<double> number(const Json& j, const char* key, double lo, double hi) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number()) return std::nullopt;
  const double v = it->get<double>();
  if (!std::isfinite(v) || v < lo || v > hi) return std::nullopt;
  return v;
}

constexpr double kCoordLimit = 1 << 24;

std::optional<Rect> rect_of(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  auto x = number(j, "x", -kCoordLimit, kCoordLimit), y = number(j, "y", -kCoordLimit, kCoordLimit);
  auto w = number(j, "w", 0, kCoordLimit), h = number(j, "h", 0, kCoordLimit);
  if (!x || !y || !w || !h) return std::nullopt;
  return rect_from_bounds(*x, *y, *w, *h);
}

std::optional<Window> window_of(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  Window w;
  w.uuid = text(j, "id");
  auto frame = j.find("frame");
  if (w.uuid.empty() || frame == j.end()) return std::nullopt;
  auto r = rect_of(*frame);
  if (!r) return std::nullopt;
  w.frame = *r;
  w.x11_id = static_cast<std::uint32_t>(
      number(j, "x11", 0, std::numeric_limits<std::uint32_t>::max()).value_or(0));
  w.pid = static_cast<std::uint32_t>(
      number(j, "pid", 0, std::numeric_limits<std::int32_t>::max()).value_or(0));
  w.caption = text(j, "caption");
  w.resource_class = text(j, "class");
  w.desktop_file = text(j, "desktopFile");
  w.minimized = flag(j, "minimized", false);
  w.normal = flag(j, "normal", true);
  w.on_current_desktop = flag(j, "onCurrentDesktop", true);
  w.kept_above_or_below = flag(j, "keptAboveOrBelow", false);
  w.active = flag(j, "active", false);
  w.moveable = flag(j, "moveable", true);
  w.resizeable = flag(j, "resizeable", true);
  w.closeable = flag(j, "closeable", true);
  return w;
}

Box box_of(const Rect& r) { return {r.x, r.y, r.w, r.h}; }

}  // namespace

Result<Report> decode_report(std::string_view body) {
  Json j = Json::parse(body, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return fail("KWin report is not a JSON object");
  auto windows = j.find("windows");
  if (windows == j.end() || !windows->is_array()) return fail("KWin report has no window list");
  Report out;
  std::unordered_set<std::string> seen;
  for (const Json& e : *windows)
    if (auto w = window_of(e); w && seen.insert(w->uuid).second) out.windows.push_back(*w);
  // Every entry unreadable is a report not read, not a desktop without windows.
  if (out.windows.empty() && !windows->empty()) return fail("KWin report has no readable window");
  if (auto screens = j.find("screens"); screens != j.end() && screens->is_array()) {
    std::uint32_t index = 0;
    for (const Json& s : *screens) {
      const std::uint32_t id = index++;
      if (!s.is_object()) continue;
      auto frame = s.find("frame"), work = s.find("work");
      if (frame == s.end() || work == s.end()) continue;
      auto f = rect_of(*frame), w = rect_of(*work);
      if (!f || !w || f->w <= 0 || f->h <= 0) continue;
      out.screens.push_back(screen_info(id, box_of(*f), box_of(*w)));
      if (flag(s, "primary", false) && !out.primary) out.primary = id;
    }
  }
  return out;
}

Result<Answer> decode_answer(std::string_view body) {
  Json j = Json::parse(body, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return fail("KWin answer is not a JSON object");
  auto token = j.find("token");
  if (token == j.end() || !token->is_number_unsigned()) return fail("KWin answer has no token");
  Answer a;
  a.token = token->get<std::uint64_t>();
  if (auto e = j.find("error"); e != j.end())
    a.error = e->is_string() ? e->get<std::string>() : e->dump();
  if (auto f = j.find("frame"); f != j.end()) a.frame = rect_of(*f);
  return a;
}

SeenWindow seen_of(std::int64_t hwnd, const Window& w) {
  return {.hwnd = hwnd,
          .x_id = w.x11_id,
          .title = w.caption,
          .pid = w.pid,
          .app_id = !w.desktop_file.empty() ? w.desktop_file : w.resource_class,
          .frame = w.frame,
          .on_current_desktop = w.on_current_desktop,
          .minimised = w.minimized,
          .kept_above_or_below = w.kept_above_or_below,
          .normal_type = w.normal};
}

std::int64_t Ids::of(const Window& w) {
  if (w.x11_id != 0) return w.x11_id;
  auto [it, added] = by_uuid_.try_emplace(w.uuid, next_);
  if (added) ++next_;
  return it->second;
}

void Ids::keep_only(const std::vector<Window>& now) {
  std::unordered_set<std::string> alive;
  for (const Window& w : now) alive.insert(w.uuid);
  std::erase_if(by_uuid_, [&](const auto& e) { return !alive.contains(e.first); });
}

}  // namespace lumbrex::platform::kwin
