#include "runtime/task_pool.hpp"

#include <glib.h>

#include <memory>

#include "logger/crash_hook.hpp"
#include "logger/log.hpp"

namespace lumbrex::runtime {
namespace {
constexpr int kWorkers = 8;  // placement waits on the main thread; a few can overlap

void run_one(gpointer data, gpointer) {
  std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(data));
  logger::ensure_signal_stack();  // the work is any command's; a runaway recursion gets its line
  // An exception leaving a pool thread would end the whole program.
  logger::run_logging_exceptions("worker task", *work);
}

GThreadPool* pool() {
  static GThreadPool* p = g_thread_pool_new(run_one, nullptr, kWorkers, FALSE, nullptr);
  return p;
}
}  // namespace

void run_task(std::function<void()> work) {
  g_thread_pool_push(pool(), new std::function<void()>(std::move(work)), nullptr);
}

}  // namespace lumbrex::runtime
