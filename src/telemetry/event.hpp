#pragma once
// What one telemetry report says. Pure: the bodies are built from their inputs alone.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumbrex::telemetry {

inline constexpr std::string_view kOs = "linux";
#if defined(__x86_64__)
inline constexpr std::string_view kArch = "x86_64";
#elif defined(__aarch64__)
inline constexpr std::string_view kArch = "aarch64";
#else
#error "telemetry names the processor of a build only for x86_64 and aarch64"
#endif

// The body of an "install", "launch" or "update" report: compact, keys sorted at every level.
std::string event_body(const std::string& client_id, std::string_view type,
                       const std::string& locale);
// The body of the "exit" report, which carries the run's length instead of arch and locale.
std::string exit_body(const std::string& client_id, std::uint64_t session_seconds);

using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// The user's first preferred language as a BCP 47 tag: the first of LANGUAGE (its first entry),
// LC_ALL, LC_MESSAGES and LANG that is set and not empty, without codeset and modifier, "_"
// becoming "-" ("ko_KR.UTF-8" gives "ko-KR"). "" when none is set or it is the C locale.
std::string locale_tag(const EnvLookup& env);
// The same from this process's environment.
std::string preferred_locale();

}  // namespace lumbrex::telemetry
