#pragma once
// LUMBREX_TEST_EVAL: a script evaluated in our own pages for the end-to-end tests and the
// benchmarks (see shell.hpp).
namespace lumbrex::shell {
struct AppWindow;

// Called when a window's page has finished loading; evaluates the script at most once per window.
void maybe_run_test_eval(AppWindow& w);

}  // namespace lumbrex::shell
