#pragma once
// LUMBREX_TEST_EVAL: a script evaluated in our own pages for the end-to-end tests and the
// benchmarks (see shell.hpp). Only a test build installs it (the CMake option
// LUMBREX_TEST_HOOKS); a program built without it has none of this code linked in.
namespace lumbrex::shell {

// From here on, every trusted page that finishes loading gets the script, once per window, and
// every trusted page gets LUMBREX_TEST_PAGE_START's script before its own.
void install_test_eval();

}  // namespace lumbrex::shell
