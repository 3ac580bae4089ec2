#pragma once
// Getting work onto the thread that runs the GTK main loop, and waiting for it.
#include <functional>
#include <future>
#include <optional>

namespace lumbrex::runtime {

// Marks the calling thread as the main thread. Called once by app::run before the loop starts.
void mark_main_thread();
bool is_main_thread();

// Set once by the setup step; until then other threads cannot post (MAIN_APP).
void set_main_app_ready();
bool main_app_ready();

// Queues fn on the main loop. Returns false when posting is impossible (setup has not run yet,
// or the loop is gone); fn is then dropped unrun.
bool post_to_main(std::function<void()> fn);

// For the shell's own hand-overs (replies, events, exit requests): always queues fn on the
// default main context, also before setup has run. Never runs it inline.
void queue_on_main(std::function<void()> fn);

// Runs task on the main thread and returns its value: inline when already there, otherwise
// posted and awaited without a time-out. None when it cannot run; an exception of task reaches
// the caller. The caller must hold no lock that the main thread may wait for.
template <class T>
std::optional<T> run_on_main_blocking(std::function<T()> task) {
  if (is_main_thread()) return task();
  if (!main_app_ready()) return std::nullopt;
  auto promise = std::make_shared<std::promise<T>>();
  auto result = promise->get_future();
  bool posted = post_to_main([promise, task = std::move(task)] {
    try {
      promise->set_value(task());
    } catch (...) {  // the caller gets the exception, as it would from an inline call
      promise->set_exception(std::current_exception());
    }
  });
  if (!posted) return std::nullopt;
  try {
    return result.get();
  } catch (const std::future_error&) {  // the posted task was dropped unrun
    return std::nullopt;
  }
}

}  // namespace lumbrex::runtime
