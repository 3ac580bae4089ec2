#pragma once
// LUMBREX_TEST_EVAL: a script evaluated in our own pages for the end-to-end tests and the
// benchmarks (see shell.hpp). Only a test build installs it (the CMake option
// LUMBREX_TEST_HOOKS); a program built without it has none of this code linked in.
namespace lumbrex::shell {

// From here on, every trusted page that finishes loading gets the script, once per window.
void install_test_eval();

}  // namespace lumbrex::shell
