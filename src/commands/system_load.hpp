#pragma once
// CPU, memory and uptime figures from /proc, for the bar's warm-up gate.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace lumbrex::commands {

struct CpuTimes {
  std::uint64_t busy = 0;
  std::uint64_t total = 0;
};

// The aggregate "cpu" line of /proc/stat.
std::optional<CpuTimes> parse_cpu_times(std::string_view proc_stat);
// Percent of CPU time spent busy between two samples; 0 when no time passed.
double cpu_percent(const CpuTimes& before, const CpuTimes& after);
// Used memory in percent: (MemTotal - MemAvailable) / MemTotal.
std::optional<double> parse_mem_percent(std::string_view meminfo);
// Whole seconds since boot, from the first field of /proc/uptime.
std::optional<std::int64_t> parse_uptime(std::string_view uptime);

// {"cpu": percent since the previous call (since boot on the first), "mem": percent,
//  "uptime": seconds}; -1 stands for a figure that could not be read.
nlohmann::ordered_json system_load();

}  // namespace lumbrex::commands
