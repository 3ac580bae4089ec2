#include "app/run.hpp"

#ifdef LUMBREX_TEST_HOOKS
#include "shell/test_eval.hpp"
#endif

int main() {
#ifdef LUMBREX_TEST_HOOKS
  lumbrex::shell::install_test_eval();
#endif
  return lumbrex::app::run();
}
