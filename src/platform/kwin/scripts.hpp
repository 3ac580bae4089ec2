#pragma once
// The JavaScript KWin runs for us. The sources are constants: the only thing put into them is
// our own unique name on the session bus, which the scripts answer to, and only when it is one.
// Everything an operation is about (a window's id, a rectangle) reaches its script as data, in
// the reply to the script's own call to us; no outside text is ever part of a script.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace lumbrex::platform::kwin {

// Where the scripts call us back.
inline constexpr const char* kObjectPath = "/org/lumbrex/KWin";
inline constexpr const char* kInterface = "org.lumbrex.KWin";

// How often the watching script reports while nothing changes: a watcher silent for several
// beats stopped.
inline constexpr std::chrono::milliseconds kBeat{1000};

enum class Script {
  watch,  // long-lived: reports the windows and screens at start and after every change
  act,    // one-shot: takes one pending operation from us, carries it out, answers
};

// The source of a script calling back the bus name service (":1.42"); an operation's script
// asks for the work of the operation token, and of no other.
Result<std::string> script_source(Script which, std::string_view service, std::uint64_t token = 0);

}  // namespace lumbrex::platform::kwin
