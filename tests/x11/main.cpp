// The X11 suites end as the program does: the desktop backends keep threads that nobody joins
// (the i3 event thread, the compositors' watchers) for as long as the process lives, and the
// destructors of static objects would pull what they use from under them.
#include <gtest/gtest.h>

#include "runtime/process_end.hpp"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  lumbrex::runtime::end_process(RUN_ALL_TESTS());
}
