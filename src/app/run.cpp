#include "app/run.hpp"

#include <glib.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <vector>

#include "app/lifecycle.hpp"
#include "app/present.hpp"
#include "app/single_instance.hpp"
#include "app/windows.hpp"
#include "logger/crash_hook.hpp"
#include "logger/log.hpp"
#include "logger/panic.hpp"
#include "logger/session.hpp"
#include "runtime/main_thread.hpp"
#include "runtime/process_end.hpp"
#include "shell/shell.hpp"
#include "shell/startup_notify.hpp"
#include "util/i18n.hpp"

namespace lumbrex::app {
namespace {
constexpr std::size_t kContextStack = 8 * 1024 * 1024;

struct ContextJob {
  std::vector<shell::WindowConfig> windows;
  bool failed = false;
};

void* build_context(void* arg) {
  auto* job = static_cast<ContextJob*>(arg);
  try {
    job->windows = configured_windows();
  } catch (const std::exception&) {
    job->failed = true;
  }
  return nullptr;
}

// The window configuration is built on a thread of its own with a large stack, and joined at once.
std::vector<shell::WindowConfig> build_context_on_big_stack() {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextStack);
  ContextJob job;
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, build_context, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0)
    LUMBREX_PANIC(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
  pthread_join(thread, nullptr);
  if (job.failed) {
    std::fputs("lumbrex: error while building the application context\n", stderr);
    std::exit(101);
  }
  return job.windows;
}

// A second start shows the first one's bars and ends before it writes anything: no banner, no
// session marker.
std::optional<int> hand_over_to_running_instance() {
  auto claim = single_instance::claim([](const std::string& startup_id) {
    present_bars();
    shell::complete_startup(startup_id);
  });
  switch (claim.outcome) {
    case single_instance::Outcome::first:
      return std::nullopt;
    case single_instance::Outcome::unguarded:
      logger::log_line("WARN", "running without the single-instance guard: " + claim.detail);
      return std::nullopt;
    case single_instance::Outcome::handed_over:
      std::fputs(_("lumbrex: already running; its bars were brought to the front\n"), stderr);
      return 0;
    case single_instance::Outcome::no_answer:
      std::fprintf(stderr, _("lumbrex: another Lumbrex is running but does not answer: %s\n"),
                   claim.detail.c_str());
      return 1;
  }
  return std::nullopt;
}

void begin_exit() {
  single_instance::stop_answering();
  on_exit_requested();
}

// The session marker is gone once on_exit returns: a start from here on may run in full.
void exit_and_let_go() {
  on_exit();
  single_instance::release();
}
}  // namespace

int run() {
  logger::install_panic_hook();
  runtime::mark_main_thread();
  if (auto status = hand_over_to_running_instance()) return *status;
  // The bars' WM_CLASS ("lumbrex", "Lumbrex"), whatever the file is called: the desktop entry's
  // StartupWMClass names it, so that docks group the bars under the entry.
  g_set_prgname("lumbrex");
  auto windows = build_context_on_big_stack();
  int status = shell::run(windows, shell::Hooks{.setup = setup,
                                                .exit_requested = begin_exit,
                                                .exit = exit_and_let_go,
                                                .display_lost = on_display_lost});
  // The exit line is queued like any other; give the writer a moment to put it on disk.
  logger::flush_for(std::chrono::seconds(2));
  // Without the destructors of static objects: see end_process.
  runtime::end_process(status);
}

}  // namespace lumbrex::app
