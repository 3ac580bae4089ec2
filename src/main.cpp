#include "app/command_line_answer.hpp"
#include "app/language.hpp"
#include "app/run.hpp"

#ifdef LUMBREX_TEST_HOOKS
#include "shell/test_eval.hpp"
#endif

int main(int argc, char** argv) {
  lumbrex::app::use_session_language();
  if (auto answered = lumbrex::app::answer_command_line(argc, argv)) return *answered;
#ifdef LUMBREX_TEST_HOOKS
  lumbrex::shell::install_test_eval();
#endif
  return lumbrex::app::run();
}
