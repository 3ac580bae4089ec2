// The backend's copy of the windows, workspaces and outputs, read on the command connection, and
// the event thread that keeps it current.
#include <pthread.h>

#include <chrono>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "logger/log.hpp"
#include "platform/failure_texts.hpp"
#include "platform/i3ipc/backend.hpp"
#include "platform/i3ipc/commands.hpp"
#include "platform/i3ipc/fields.hpp"
#include "platform/i3ipc/reply.hpp"
#include "platform/x11/connection.hpp"

namespace lumbrex::platform::i3ipc {
namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;

constexpr auto kReconnectGap = 500ms;
// How often the frames of the windows we placed are looked at for a move by hand, as often as
// the pages used to ask for the list.
constexpr int kMoveCheckMs = 1200;

// The events the pages follow. sway before 1.9 has no output event and refuses a subscription
// that names it, whole: it then gets the rest, and a screen change still comes as workspace
// events.
Status subscribe(Socket& s) {
  for (const char* events : {R"(["window","workspace","output"])", R"(["window","workspace"])"}) {
    auto reply = s.request(Message::subscribe, events);
    if (!reply) return fail(reply.error());
    if (flag(*reply, "success")) return ok();
  }
  return fail("window events refused");
}

}  // namespace

// A request on the command connection, which is opened again once when it was lost. One
// deadline for the whole of it, the wait for the connection and the second try included.
Result<Json> I3Desktop::ask(Message type, const std::string& payload) {
  const auto until = Socket::deadline();
  std::lock_guard lock(socket_mu_);
  for (int attempt = 0;; ++attempt) {
    if (!socket_) {
      auto fresh = Socket::open(path_);
      if (!fresh) return fail(fresh.error());
      socket_ = std::move(*fresh);
    }
    auto reply = socket_->request(type, payload, until);
    if (reply) return reply;
    socket_.reset();
    if (attempt == 1 || Socket::Clock::now() >= until) return fail(reply.error());
  }
}

// The copy is read again after a command: i3 tells nothing of a floating window it moved, and
// what follows an operation (the frame in its reply) reads the copy.
Status I3Desktop::run(const std::string& command) {
  auto reply = ask(Message::run_command, command);
  if (!reply) return fail(not_controllable(reply.error()));
  const Outcome o = outcome_of(*reply);
  (void)read();
  if (!o.ok) {
    logger::log_line("WARN", "i3 command failed: " + command + ": " + o.error);
    return fail(not_controllable(o.error));
  }
  return ok();
}

Result<std::vector<Con>> I3Desktop::copied() {
  std::lock_guard lock(copy_mu_);
  return copy_.cons;
}

std::optional<Rect> I3Desktop::frame_in(const Result<std::vector<Con>>& all, std::int64_t hwnd) {
  const Con* c = all ? find_con(*all, hwnd) : nullptr;
  return c ? std::optional<Rect>(c->frame) : std::nullopt;
}

// The windows with their owners, read now and kept as the copy: sway names the pid, i3 leaves
// it to the X server. With the outputs too when the screens may have changed. A read that
// failed is the copy as well, so that the list fails instead of showing none.
Result<std::vector<Con>> I3Desktop::read(bool outputs_too) {
  auto workspaces = ask(Message::get_workspaces);
  Result<Json> tree = workspaces ? ask(Message::get_tree) : fail(workspaces.error());
  Result<Json> outputs = fail("not asked");
  if (outputs_too && tree) outputs = ask(Message::get_outputs);
  Result<std::vector<Con>> all =
      tree ? Result<std::vector<Con>>(windows_of(*tree, visible_workspaces(*workspaces)))
           : fail(tree.error());
  if (all) fill_x_facts(*all);
  std::lock_guard lock(copy_mu_);
  copy_.cons = all;
  if (workspaces) copy_.workspaces = std::move(*workspaces);
  if (outputs) copy_.outputs = std::move(*outputs);
  return all;
}

// The peer is gone: nothing of it is known until it answers again.
void I3Desktop::forget(const std::string& why) {
  std::lock_guard lock(copy_mu_);
  copy_ = Copy{.cons = fail(why)};
}

// What the tree leaves to the X server for an X window: the pid (i3 names none) and whether
// it is kept above or below.
void I3Desktop::fill_x_facts(std::vector<Con>& all) {
  std::vector<xcb_window_t> ask_x;
  for (const Con& c : all)
    if (c.window) ask_x.push_back(*c.window);
  std::lock_guard lock(pids_mu_);
  // Only the windows there now are worth remembering: the server hands the X id of a window
  // gone to the next client, whose pid is another.
  const std::unordered_set<xcb_window_t> now(ask_x.begin(), ask_x.end());
  std::erase_if(pids_, [&](const auto& e) { return !now.contains(e.first); });
  if (ask_x.empty()) return;
  auto x = x11();
  if (!x) return;
  const auto facts = read_windows(*x, ask_x, {.kind = true, .owner = true}, &pids_);
  std::unordered_map<xcb_window_t, const WindowFacts*> by_id;
  for (const WindowFacts& f : facts)
    if (f.exists) by_id.emplace(f.id, &f);
  const auto* e = x->ewmh();
  for (Con& c : all) {
    if (!c.window) continue;
    auto it = by_id.find(*c.window);
    if (it == by_id.end()) continue;
    const WindowFacts& f = *it->second;
    if (!c.pid) c.pid = f.pid;
    c.kept_above_or_below =
        f.has_state(e->_NET_WM_STATE_ABOVE) || f.has_state(e->_NET_WM_STATE_BELOW);
  }
}

// The X server hands a closed window's id to the next client: a window made or closed drops
// the pid kept for its id, which may meet a new window before the next read.
void I3Desktop::forget_renewed(const Socket::Frame& f) {
  if (f.type != kWindowEvent) return;
  auto event = parse_reply(f.payload);
  if (!event) return;
  if (auto id = renewed_window(*event)) {
    std::lock_guard lock(pids_mu_);
    pids_.erase(*id);
  }
}

bool I3Desktop::placed_any() {
  std::lock_guard lock(state_mu_);
  return !was_tiled_.empty();
}

// Whether a window we placed is elsewhere than at the last look; forgets the ones gone.
bool I3Desktop::placed_moved() {
  auto all = read();
  if (!all) return false;
  std::lock_guard lock(state_mu_);
  bool moved = false;
  std::unordered_map<std::int64_t, Rect> now;
  for (auto it = was_tiled_.begin(); it != was_tiled_.end();) {
    const Con* c = find_con(*all, it->first);
    if (!c) {
      it = was_tiled_.erase(it);
      continue;
    }
    now[it->first] = c->frame;
    auto before = placed_frames_.find(it->first);
    if (before != placed_frames_.end() && !(before->second == c->frame)) moved = true;
    ++it;
  }
  placed_frames_ = std::move(now);
  return moved;
}

// Coalesced: a burst of events, and the checks and places that follow them, reach the pages
// at most once a frame.
void I3Desktop::notify() { changes_.changed(); }

void I3Desktop::event_loop() {
  pthread_setname_np(pthread_self(), "lumbrex-i3ipc");
  bool lost = false;
  while (!stop_) {
    // Nothing a peer sends may end the program: what escapes one connection is logged, and
    // the connection is opened again.
    logger::run_logging_exceptions("i3 IPC events", [&] { follow_events(lost); });
    {
      std::lock_guard lock(events_mu_);
      events_.reset();
    }
    if (stop_) break;
    for (auto waited = 0ms; waited < kReconnectGap && !stop_; waited += 50ms)
      std::this_thread::sleep_for(50ms);
  }
}

// One event connection, from its opening to its loss.
void I3Desktop::follow_events(bool& lost) {
  auto s = Socket::open(path_);
  if (!s) {
    if (!lost) logger::log_line("WARN", "i3 IPC connection lost (" + s.error() + "); reconnecting");
    lost = true;
    return;
  }
  Status subscribed = subscribe(**s);
  if (!subscribed) {
    if (!lost)
      logger::log_line("WARN", "i3 IPC events refused (" + subscribed.error() + "); retrying");
    lost = true;
    return;
  }
  {
    // The end may have come while this connection opened: it shut none yet.
    std::lock_guard lock(events_mu_);
    if (stop_) return;
    events_ = std::move(*s);
  }
  if (lost) {
    logger::log_line("INFO", "i3 IPC connection back: " + path_);
    // A restarted i3 read its configuration again, gaps included: the strip's gap is
    // asked for afresh at the reservation watcher's next tick.
    std::lock_guard lock(state_mu_);
    gap_applied_ = 0;
  }
  lost = false;
  keep_own_windows_floating(read(true));
  notify();
  std::string why;
  for (;;) {
    // i3 tells nothing when a floating window is moved: while windows we placed are
    // about, their frames are looked at now and then, so that a move by hand reaches
    // the pages as every other change does. Nothing is asked while none is. A copy whose
    // read failed while the peer stays connected (it was slow once) is read again then too.
    if ((placed_any() || !controllable()) && !events_->readable(kMoveCheckMs)) {
      if (!controllable() && read(true)) notify();
      if (placed_any() && placed_moved()) notify();
      continue;
    }
    auto frame = events_->next();
    if (!frame) {
      why = frame.error();
      break;
    }
    if ((frame->type & kEventBit) == 0) continue;
    forget_renewed(*frame);
    // One change of the desktop comes as a burst of events (a workspace switch sends
    // several): the ones already waiting are read first.
    bool drained = true;
    while (events_->readable(0)) {
      auto more = events_->next();
      if (!more) {
        why = more.error();
        drained = false;
        break;
      }
      forget_renewed(*more);
    }
    if (!drained) break;
    keep_own_windows_floating(read(true));
    notify();
  }
  if (stop_) return;
  logger::log_line("WARN", "i3 IPC connection lost (" + why + "); reconnecting");
  lost = true;
  forget("i3 IPC connection lost (" + why + ")");
  notify();  // the pages read again, and find the list failing until the peer is back
}

}  // namespace lumbrex::platform::i3ipc
