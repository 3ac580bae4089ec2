#include "logger/panic.hpp"

#include <signal.h>

#include <cstdio>
#include <cstdlib>

#include "logger/crash_hook.hpp"

namespace lumbrex::logger {

void panic_at(const char* file, int line, const std::string& message) {
  logger::write_panic_line(file, line, message.c_str());
  std::fprintf(stderr, "lumbrex panicked at %s:%d:\n%s\n", file, line, message.c_str());
  ::signal(SIGABRT, SIG_DFL);  // the line above already records why
  std::abort();
}

}  // namespace lumbrex::logger
