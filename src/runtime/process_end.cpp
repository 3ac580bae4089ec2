#include "runtime/process_end.hpp"

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define LUMBREX_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMBREX_LEAK_CHECK 1
#endif
#endif
#ifdef LUMBREX_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace lumbrex::runtime {

void end_process(int status) {
  std::fflush(nullptr);
#ifdef LUMBREX_LEAK_CHECK
  __lsan_do_leak_check();  // what the sanitizer would have checked at a normal exit
#endif
  std::_Exit(status);
}

}  // namespace lumbrex::runtime
