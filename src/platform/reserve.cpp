#include "platform/reserve.hpp"

#include <pthread.h>
#include <unistd.h>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "logger/log.hpp"
#include "platform/control.hpp"
#include "platform/desktop.hpp"
#include "platform/failure_texts.hpp"
#include "platform/reserve_rules.hpp"
#include "platform/screens.hpp"
#include "platform/windows.hpp"

namespace lumbrex::platform {
namespace {

struct Reservation {
  std::int64_t bar = 0;
  double thick = 0;
};
using ReservationTable = std::unordered_map<std::uint32_t, Reservation>;

// Two tables, each behind its own lock. A lock is held only to look up, insert, remove or
// swap: never two at once, and never across an X request, a sleep or a wait for the main
// thread (screens() waits for it, and the main thread itself asks reserve_if_docked).
struct Watched {
  std::mutex mu;
  std::unordered_set<std::int64_t> bars;
};
struct Reservations {
  std::mutex mu;
  ReservationTable by_display;
};
Watched& watched() {
  static auto* t = new Watched;  // the watcher thread outlives every static destructor
  return *t;
}
Reservations& reservations() {
  static auto* t = new Reservations;
  return *t;
}
void watch(std::int64_t bar) {
  auto& w = watched();
  std::lock_guard lock(w.mu);
  w.bars.insert(bar);
}

using reserve::shortest;

std::string reserved_line(std::int64_t bar, std::uint32_t display, double thick, double work_top) {
  return "reserve top ctrl=" + num(bar) + " display=" + num(display) + " thick=" + shortest(thick) +
         " work_top=" + shortest(work_top);
}

struct BarPlace {
  Rect rect;
  ScreenInfo display;
};

// The bar's frame and its display; none when either cannot be found.
std::optional<BarPlace> place_of(std::int64_t bar) {
  auto rect = get_rect(bar);
  if (!rect) return std::nullopt;
  auto list = screens();
  const ScreenInfo* d = reserve::display_of_bar(list, *rect);
  if (!d) return std::nullopt;
  return BarPlace{*rect, *d};
}

bool holding_any() {
  auto& r = reservations();
  std::lock_guard lock(r.mu);
  return !r.by_display.empty();
}

// The watcher ends before the process does: its ticks use the X connection and caches that
// the exit tears down. It sleeps on a condition, so that it costs nothing between ticks.
struct WatchState {
  std::mutex mu;
  std::condition_variable wake;
  bool stop = false;
  bool nudged = false;
  bool running = false;
};
WatchState& watch_state() {
  static auto* s = new WatchState;  // outlives every static destructor, like the tables
  return *s;
}

// While nothing is reserved, a tick can only find something new after the desktop or the
// monitors changed, which the window model and the monitor watch report; an idle watcher still
// looks now and then, should a report have been missed.
constexpr auto kIdleLook = std::chrono::seconds(30);

void watch_loop() {
  pthread_setname_np(pthread_self(), "lumbrex-reserve");
  auto& s = watch_state();
  for (;;) {
    {
      std::unique_lock lock(s.mu);
      if (s.wake.wait_for(lock, reserve::kTickPeriod, [&] { return s.stop; })) break;
    }
    const bool idle = !holding_any();
    {
      // A nudge that came during the period is not lost: the tick then follows at once.
      std::unique_lock lock(s.mu);
      if (idle) s.wake.wait_for(lock, kIdleLook, [&] { return s.stop || s.nudged; });
      if (s.stop) break;
      s.nudged = false;
    }
    logger::run_logging_exceptions("reserve watch tick", watch_tick);
  }
  std::lock_guard lock(s.mu);
  s.running = false;
  s.wake.notify_all();
}

}  // namespace

void start_reserve_watch() {
  static std::once_flag started;
  std::call_once(started, [] {
    auto& s = watch_state();
    std::lock_guard lock(s.mu);
    try {
      s.running = true;
      std::thread(watch_loop).detach();
    } catch (const std::system_error&) {
      s.running = false;  // no watcher, no reservation; the bars work without one
    }
  });
}

void stop_reserve_watch() {
  auto& s = watch_state();
  std::unique_lock lock(s.mu);
  s.stop = true;
  s.wake.notify_all();
  // A tick in progress may wait for the main thread, which may be the caller: give up after a
  // while rather than hang the exit.
  s.wake.wait_for(lock, std::chrono::seconds(2), [&] { return !s.running; });
  lock.unlock();
  // A backend whose reservation is a setting of the desktop's gives it back here, on the
  // exiting thread (the main one): the gap i3 keeps must not outlive us, and the exit waits at
  // most the request's deadline for it.
  desktop().keep_strips({});
}

void nudge_reserve_watch() {
  auto& s = watch_state();
  std::lock_guard lock(s.mu);
  s.nudged = true;
  s.wake.notify_all();
}

void reserve_top(std::int64_t bar, int thickness) {
  watch(bar);
  auto place = place_of(bar);
  if (!place) return;
  const std::uint32_t d = place->display.id;
  bool removed = false;
  {
    auto& r = reservations();
    std::lock_guard lock(r.mu);
    auto held = r.by_display.find(d);
    if (held != r.by_display.end() && held->second.bar == bar) return;
    removed = std::erase_if(r.by_display, [&](const auto& e) { return e.second.bar == bar; }) > 0;
    r.by_display[d] = Reservation{bar, double(thickness)};
  }
  nudge_reserve_watch();  // the windows under the new strip move at the next tick
  if (removed) logger::log_line("INFO", "reserve remove ctrl=" + num(bar));
  logger::log_line("INFO", reserved_line(bar, d, thickness, place->display.work_y));
}

void auto_reserve_if_docked(std::int64_t bar, int thickness) {
  watch(bar);
  auto place = place_of(bar);
  if (!place) return;
  const double diff = reserve::top_gap(place->rect, place->display);
  const bool docked = reserve::docked(place->rect, place->display);
  logger::log_line("INFO", "reserve_if_docked ctrl=" + num(bar) + " bar_top=" + num(place->rect.y) +
                               " work_top=" + shortest(place->display.work_y) +
                               " diff=" + shortest(diff) + " → " + (docked ? "reserve" : "skip"));
  if (docked) reserve_top(bar, thickness);
}

bool watching(std::int64_t bar) {
  auto& w = watched();
  std::lock_guard lock(w.mu);
  return w.bars.contains(bar);
}

void watch_tick() {
  std::vector<std::int64_t> bars;
  {
    auto& w = watched();
    std::lock_guard lock(w.mu);
    bars.assign(w.bars.begin(), w.bars.end());
  }
  if (bars.empty()) return;
  // The bars' frames as they are now, not as the desktop last told them.
  desktop().read_again();
  const auto list = screens();
  if (list.empty()) return;

  ReservationTable active;
  std::vector<std::int64_t> gone;
  for (std::int64_t bar : bars) {
    auto rect = get_rect(bar);
    if (!rect) {
      // A desktop that cannot be asked for a while (a window manager restarting in place) says
      // nothing about the bar: the reservations stand until it answers again.
      if (!accessibility_status()) return;
      gone.push_back(bar);
      continue;
    }
    const ScreenInfo* d = reserve::display_of_bar(list, *rect);
    if (d && reserve::docked(*rect, *d)) active[d->id] = Reservation{bar, double(rect->h)};
  }
  if (!gone.empty()) {
    auto& w = watched();
    std::lock_guard lock(w.mu);
    for (std::int64_t bar : gone) w.bars.erase(bar);
  }

  // Every change of the table is told, whoever came first: a bar docked by hand, or moved with
  // its monitor, is reserved here before its own request arrives.
  std::vector<std::string> changes;
  {
    auto& r = reservations();
    std::lock_guard lock(r.mu);
    for (const auto& [display, held] : r.by_display)
      if (!active.contains(display))
        changes.push_back("reserve drop display=" + num(display) +
                          " (도킹 해제/창 없음) ctrl=" + num(held.bar));
    for (const auto& [display, taken] : active) {
      auto before = r.by_display.find(display);
      if (before != r.by_display.end() && before->second.bar == taken.bar) continue;
      for (const ScreenInfo& s : list)
        if (s.id == display)
          changes.push_back(reserved_line(taken.bar, display, taken.thick, s.work_y));
    }
    r.by_display = active;
  }
  for (const std::string& line : changes) logger::log_line("INFO", line);

  std::vector<Strip> held;
  for (const auto& [display, r] : active)
    for (const ScreenInfo& s : list)
      if (s.id == display) held.push_back({s, r.thick});
  desktop().keep_strips(held);
}

}  // namespace lumbrex::platform
