#pragma once
// The installation's telemetry state in the data directory: the consent, the client id and the
// two start-up markers. Unreadable files count as missing and failed writes are ignored: none of
// this may ever stop the program.
#include <optional>
#include <string>
#include <string_view>

namespace lumbrex::telemetry {

inline constexpr std::string_view kConsentFile = "telemetry_consent";
inline constexpr std::string_view kClientIdFile = "client_id";
inline constexpr std::string_view kInstallSentFile = "install_sent";
inline constexpr std::string_view kLastVersionFile = "last_version";

// "granted" or "denied" as stored; anything else (missing, unreadable, "yes") is "undecided".
std::string consent_status();
void set_consent(bool granted);
bool denied();

// The stored id whatever its text, or a new random UUID (stored, and used even when storing
// fails) when the file is missing, unreadable or blank.
std::string client_id();

// A file of the data directory with surrounding white space removed; none when unreadable.
std::optional<std::string> read_trimmed(std::string_view name);
void write_quietly(std::string_view name, std::string_view content);
bool exists(std::string_view name);

}  // namespace lumbrex::telemetry
