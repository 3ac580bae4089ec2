#include "commands/system_load.hpp"

#include <charconv>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>

namespace lumbrex::commands {
namespace {
std::string slurp(const char* path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::optional<std::uint64_t> meminfo_field(std::string_view text, std::string_view key) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (line.starts_with(key) && line.size() > key.size() && line[key.size()] == ':') {
      std::istringstream in{std::string(line.substr(key.size() + 1))};
      std::uint64_t kb = 0;
      if (in >> kb) return kb;
      return std::nullopt;
    }
    pos = end + 1;
  }
  return std::nullopt;
}
}  // namespace

std::optional<CpuTimes> parse_cpu_times(std::string_view proc_stat) {
  if (!proc_stat.starts_with("cpu ")) return std::nullopt;
  std::istringstream in{std::string(proc_stat.substr(4, proc_stat.find('\n') - 4))};
  // user nice system idle iowait irq softirq steal; guest time is already inside user and nice.
  std::uint64_t f[8] = {};
  int n = 0;
  while (n < 8 && in >> f[n]) ++n;
  if (n < 4) return std::nullopt;
  CpuTimes t;
  for (int i = 0; i < n; ++i) t.total += f[i];
  std::uint64_t idle = f[3] + (n > 4 ? f[4] : 0);
  t.busy = t.total - idle;
  return t;
}

double cpu_percent(const CpuTimes& before, const CpuTimes& after) {
  if (after.total <= before.total || after.busy < before.busy) return 0.0;
  return 100.0 * static_cast<double>(after.busy - before.busy) /
         static_cast<double>(after.total - before.total);
}

std::optional<double> parse_mem_percent(std::string_view meminfo) {
  auto total = meminfo_field(meminfo, "MemTotal");
  auto avail = meminfo_field(meminfo, "MemAvailable");
  if (!total || !avail || *total == 0 || *avail > *total) return std::nullopt;
  return 100.0 * static_cast<double>(*total - *avail) / static_cast<double>(*total);
}

std::optional<std::int64_t> parse_uptime(std::string_view uptime) {
  double seconds = 0;
  std::istringstream in{std::string(uptime)};
  if (!(in >> seconds) || seconds < 0) return std::nullopt;
  return static_cast<std::int64_t>(seconds);
}

nlohmann::ordered_json system_load() {
  static std::mutex mutex;
  static CpuTimes previous;  // zero: the first call measures since boot
  static double last_cpu = -1.0;
  double cpu = -1.0;
  if (auto now = parse_cpu_times(slurp("/proc/stat"))) {
    std::lock_guard lock(mutex);
    // Two calls within one clock tick see no time pass; the last figure still holds then.
    if (now->total > previous.total) {
      last_cpu = cpu_percent(previous, *now);
      previous = *now;
    }
    cpu = last_cpu;
  }
  return {{"cpu", cpu},
          {"mem", parse_mem_percent(slurp("/proc/meminfo")).value_or(-1.0)},
          {"uptime", parse_uptime(slurp("/proc/uptime")).value_or(-1)}};
}

}  // namespace lumbrex::commands
