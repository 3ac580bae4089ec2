#include "logger/format.hpp"

#include <cstdio>
#include <ctime>

namespace lumbrex::logger {
namespace {
std::tm local_tm(Clock::time_point when) {
  std::time_t t = Clock::to_time_t(when);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

std::string format_day(const std::tm& tm) {
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}
}  // namespace

Stamped stamp(Clock::time_point when, std::string_view level, std::string_view text) {
  std::tm tm = local_tm(when);
  // to_time_t truncates toward the second below for times after the epoch, so the remainder
  // is the millisecond within that second.
  auto since_epoch = when.time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                since_epoch - std::chrono::floor<std::chrono::seconds>(since_epoch))
                .count();
  char time_buf[32];
  std::snprintf(time_buf, sizeof time_buf, "%02d:%02d:%02d.%03d", tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>(ms));
  std::string line;
  line.reserve(16 + level.size() + text.size());
  line.append(time_buf).append(" [").append(level).append("] ").append(text);
  return {format_day(tm), std::move(line)};
}

std::string day_file_name(std::string_view day) { return "lumbrex-" + std::string(day) + ".log"; }

std::optional<std::chrono::year_month_day> day_of_file_name(std::string_view name) {
  constexpr std::string_view prefix = "lumbrex-", suffix = ".log";
  if (name.size() < 12 || !name.starts_with(prefix) || !name.ends_with(suffix)) return std::nullopt;
  std::string_view date = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  // strptime's %Y-%m-%d accepts one-digit fields and stops early; require the whole text to be
  // a real calendar date instead.
  int y = 0, m = 0, d = 0, used = 0;
  std::string s(date);
  if (std::sscanf(s.c_str(), "%d-%d-%d%n", &y, &m, &d, &used) != 3 ||
      used != static_cast<int>(s.size()) || s.find_first_of("+ ") != std::string::npos)
    return std::nullopt;
  std::chrono::year_month_day ymd{std::chrono::year(y), std::chrono::month(m), std::chrono::day(d)};
  if (!ymd.ok()) return std::nullopt;
  return ymd;
}

std::chrono::year_month_day cutoff_day(Clock::time_point now, unsigned days) {
  std::tm tm = local_tm(now - std::chrono::seconds(std::int64_t{days} * 86400));
  return std::chrono::year_month_day{std::chrono::year(tm.tm_year + 1900),
                                     std::chrono::month(tm.tm_mon + 1),
                                     std::chrono::day(tm.tm_mday)};
}

}  // namespace lumbrex::logger
