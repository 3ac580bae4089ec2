#pragma once
// Ending the program for a failure it cannot go on from: the "PANIC" line first, then abort.
#include <string>

namespace lumbrex::logger {

[[noreturn]] void panic_at(const char* file, int line, const std::string& message);

}  // namespace lumbrex::logger

#define LUMBREX_PANIC(message) ::lumbrex::logger::panic_at(__FILE__, __LINE__, (message))
