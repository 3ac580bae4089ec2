#pragma once
// Usage reports to the vendor's telemetry service: "install" once per installation, "launch"
// every start, "update" at the first start of a new version, "exit" at a normal exit. Only a
// stored "denied" stops them. Nothing here reports a failure: files, network and the service's
// answer are best effort. An empty TELEMETRY_URL sends nothing, and the files are kept all the
// same.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "telemetry/files.hpp"

namespace lumbrex::telemetry {

inline constexpr std::chrono::seconds kEventTimeout{8};
inline constexpr std::chrono::seconds kExitTimeout{3};

// The start-up report: install (once), launch, update (when the version changed), then records
// this version. Called by the setup step and by set_telemetry.
void on_startup();

// Returns at once; the report is sent on a thread of its own that nobody waits for.
void send_event(std::string_view type);

// Sends the exit report on the calling thread; returns when the exchange has ended, at most
// kExitTimeout later.
void send_exit(std::uint64_t session_seconds);

// One POST of body to TELEMETRY_URL with the product key; the answer is ignored.
void post(const std::string& body, std::chrono::milliseconds timeout);

// The set_telemetry command: stores the choice and, when turning reports on from any state but
// "granted", runs the start-up report again.
void set_telemetry(bool enabled);

}  // namespace lumbrex::telemetry
