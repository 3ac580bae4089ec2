#include "platform/i3ipc/desktop.hpp"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "logger/format.hpp"
#include "logger/log.hpp"
#include "platform/below_geometry.hpp"
#include "platform/change_notifier.hpp"
#include "platform/failure_texts.hpp"
#include "platform/i3ipc/commands.hpp"
#include "platform/i3ipc/fields.hpp"
#include "platform/i3ipc/reply.hpp"
#include "platform/i3ipc/socket.hpp"
#include "platform/i3ipc/tree.hpp"
#include "platform/placement.hpp"
#include "platform/process_info.hpp"
#include "platform/x11/connection.hpp"
#include "platform/x11/window_facts.hpp"
#include "platform/x11/window_model.hpp"
#include "platform/x11/window_ops.hpp"
#include "runtime/task_pool.hpp"
#include "util/i18n.hpp"

namespace lumbrex::platform::i3ipc {
namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;

constexpr auto kReconnectGap = 500ms;
// How often the frames of the windows we placed are looked at for a move by hand, as often as
// the pages used to ask for the list.
constexpr int kMoveCheckMs = 1200;
// A window that floats from the tiles has this long to reach its frame and hold it kHoldFor,
// looked at every kSettleCheck.
constexpr auto kSettleLimit = 800ms;
constexpr auto kHoldFor = 150ms;
constexpr auto kSettleCheck = 20ms;
constexpr int kSizeStep = 32;  // more than any terminal's character cell

Box box_of(const Json& j) {
  const Rect r = rect_of(j);
  return {r.x, r.y, r.w, r.h};
}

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

class I3Desktop final : public Desktop {
 public:
  I3Desktop(std::string path, std::unique_ptr<Socket> socket)
      : path_(std::move(path)), socket_(std::move(socket)) {}

  ~I3Desktop() override {
    stop_ = true;
    {
      std::lock_guard lock(events_mu_);
      if (events_) events_->shut();
    }
    if (watcher_.joinable()) watcher_.join();
  }

  std::string name() const override { return "i3-ipc"; }

  // Reads the first copy, then follows the events that keep it current.
  Status start() {
    auto all = read(true);
    if (!all) return fail(all.error());
    watcher_ = std::thread([this] { event_loop(); });
    return ok();
  }

  // The listener hears of the copy as it stands now too: what changed before it came is not
  // told again.
  void watch(std::function<void()> on_change) override {
    changes_.set_listener(std::move(on_change));
    notify();
  }

  // Whether the last read of the windows was answered.
  bool controllable() override { return copied().ok(); }

  std::vector<WinInfo> windows() override {
    auto listed = checked_windows();
    return listed ? std::move(*listed) : std::vector<WinInfo>{};
  }

  Result<std::vector<WinInfo>> checked_windows() override {
    auto all = copied();
    if (!all) return fail(all.error());
    std::vector<WinInfo> out;
    for (const Con& c : *all) {
      if (exclusion(c)) continue;
      const ProcessInfo owner = process_info(*c.pid);
      if (!owner.name) continue;
      out.push_back({hwnd_of(c), c.title, *c.pid, *owner.name, owner.path, c.app});
    }
    return out;
  }

  std::vector<Shown> shown() override {
    std::vector<Shown> out;
    for (const Con& c : listed())
      if (c.window && !exclusion(c)) out.push_back({*c.window, *c.pid, c.frame});
    return out;
  }

  std::optional<Rect> frame(std::int64_t hwnd) override { return frame_in(copied(), hwnd); }

  std::optional<std::uint32_t> owner(std::int64_t hwnd) override {
    auto all = copied();
    if (!all) return std::nullopt;
    const Con* c = find_con(*all, hwnd);
    return c ? c->pid : std::nullopt;
  }

  std::string describe(std::int64_t hwnd) override {
    auto all = copied();
    const Con* c = all ? find_con(*all, hwnd) : nullptr;
    if (!c) return "(not a window)";
    std::string owner = c->app;
    if (c->pid) owner = process_info(*c->pid).name.value_or(c->app);
    return "title='" + logger::outside_field(c->title) + "' owner='" +
           logger::outside_field(owner) + "' pid=" + (c->pid ? num(*c->pid) : std::string("-1"));
  }

  void read_again() override { (void)read(); }

  std::vector<WindowDiagnosis> diagnose() override {
    std::vector<WindowDiagnosis> out;
    for (const Con& c : listed()) {
      WindowDiagnosis d;
      d.hwnd = hwnd_of(c);
      d.pid = c.pid.value_or(0);
      d.reason = exclusion(c);
      std::optional<std::string> name;
      if (c.pid) name = process_info(*c.pid).name;
      if (!d.reason && !name) d.reason = Exclusion::no_owner_name;
      d.process = name.value_or(c.app);
      d.title = c.title.empty() ? d.process : c.title;
      out.push_back(std::move(d));
    }
    return out;
  }

  Status place_below(std::int64_t target, const Rect& bar, bool activate,
                     const std::string& size_mode, const std::string& align) override {
    auto all = copied();
    if (!all) return fail(not_controllable(all.error()));
    const Con* found = find_con(*all, target);
    if (!found) return fail(_(kWindowGone));
    const Con c = *found;
    const bool fill = size_mode_from(size_mode) == SizeMode::fill;
    Rect want;
    if (fill) {
      want = content_region(bar);
    } else {
      want = {keep_x(bar, c.frame.w, align_from(align)), top_below(bar), c.frame.w, c.frame.h};
    }
    // A minimised window that only follows the bar stays hidden, at its new place: sway moves it
    // in the scratchpad; i3 keeps a scratchpad window's frame until it shows it.
    if (c.scratchpad && !activate) return run(frame_command(c.con_id, want));
    {
      std::lock_guard lock(state_mu_);
      was_tiled_.try_emplace(target, !c.floating);
    }
    std::vector<std::string> commands;
    if (activate && c.scratchpad) commands.push_back(activate_command(c.con_id, true));
    commands.push_back(place_command(c.con_id, want));
    if (activate && !c.scratchpad) commands.push_back(activate_command(c.con_id, false));
    if (Status s = run(joined(commands)); !s) return s;
    // A window that was a tile until now may still answer the tile's last size after ours (so
    // do foot and XWayland windows on sway), and the compositor takes it: the frame has to hold
    // for a moment, and is asked for again once when it did not.
    if (!c.floating && !holds_at(target, want)) {
      if (Status s = run(place_command(c.con_id, want)); !s) return s;
      (void)holds_at(target, want);
    }
    if (!fill) return ok();
    // A floating window takes its frame in its own time too (a program with size steps answers
    // with a size of its own): it is read back once it holds.
    if (c.floating) (void)holds_at(target, want);
    // A program with size steps (a terminal) is rounded up to the next step: pull the bottom
    // edge back when it went past the work area. A frame that cannot be read back is left as
    // it is.
    const int target_bottom = want.y + want.h;
    auto now = frame(target);
    if (!now) return ok();
    if (auto nh = fill_clamp(target_bottom, *now)) {
      // i3 resizes a floating window from its top-left corner, which stays where it is.
      return run(resize_command(c.con_id, now->w, *nh));
    }
    return ok();
  }

  // Whether the window's frame stays at want for kHoldFor within kSettleLimit: its corner
  // exactly, its size less at most a program's size step (a terminal's character cell).
  bool holds_at(std::int64_t hwnd, const Rect& want) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + kSettleLimit;
    // When the frame came to want; the epoch while it is elsewhere.
    Clock::time_point since{};
    for (;;) {
      const auto now = frame_in(read(), hwnd);
      const bool at = now && now->x == want.x && now->y == want.y &&
                      std::abs(now->w - want.w) < kSizeStep &&
                      std::abs(now->h - want.h) < kSizeStep;
      const auto t = Clock::now();
      if (!at)
        since = {};
      else if (since == Clock::time_point{})
        since = t;
      if (since != Clock::time_point{} && t - since >= kHoldFor) return true;
      if (t >= deadline) return false;
      std::this_thread::sleep_for(kSettleCheck);
    }
  }

  Status put_back(std::int64_t hwnd, const Rect& place) override {
    auto all = copied();
    if (!all) return fail(all.error());
    const Con* c = find_con(*all, hwnd);
    if (!c) return fail("the window is gone");
    bool tiled = false;
    {
      std::lock_guard lock(state_mu_);
      auto it = was_tiled_.find(hwnd);
      tiled = it != was_tiled_.end() && it->second;
      was_tiled_.erase(hwnd);
    }
    return run(tiled ? tile_command(c->con_id) : place_command(c->con_id, place));
  }

  Status request_close(std::int64_t hwnd) override {
    auto all = copied();
    const Con* c = all ? find_con(*all, hwnd) : nullptr;
    if (!c) return fail(_(kWindowNotFound));
    // i3's kill asks an X window to close only when it takes WM_DELETE_WINDOW, and otherwise
    // ends its program: such a window is left alone. A Wayland window is always asked.
    if (c->window) {
      auto x = x11();
      const std::optional<bool> asks = x ? takes_delete(*x, *c->window) : std::optional(false);
      if (!asks) return fail(_(kWindowNotFound));
      if (!*asks) return fail(_(kCloseFailed));
    }
    if (!run(close_command(c->con_id))) return fail(_(kCloseFailed));
    return ok();
  }

  void minimize(std::int64_t hwnd) override { minimize_all({hwnd}); }

  void minimize_all(const std::vector<std::int64_t>& hwnds) override {
    auto all = copied();
    if (!all) return;
    std::vector<std::string> commands;
    for (std::int64_t h : hwnds)
      if (const Con* c = find_con(*all, h); c && !c->scratchpad)
        commands.push_back(minimize_command(c->con_id));
    if (!commands.empty()) (void)run(joined(commands));
  }

  std::vector<ScreenInfo> screens() override {
    Json outputs, workspaces;
    {
      std::lock_guard lock(copy_mu_);
      outputs = copy_.outputs;
      workspaces = copy_.workspaces;
    }
    if (!outputs.is_array()) return {};
    int gap = 0;
    {
      std::lock_guard lock(state_mu_);
      gap = gap_applied_;
    }
    std::vector<ScreenInfo> out;
    std::vector<bool> primary;
    std::uint32_t index = 0;
    for (const Json& o : outputs) {
      const std::uint32_t id = index++;
      if (!flag(o, "active")) continue;
      const Box frame = box_of(o);
      Box work = frame;
      const std::string name = text(o, "name");
      if (workspaces.is_array())
        for (const Json& w : workspaces)
          if (flag(w, "visible") && text(w, "output") == name) {
            work = box_of(w);
            // The gap this program asked for is its own strip, not something that shrank the
            // work area: a bar docked at the top must still find itself at the top.
            work.y -= gap;
            work.h += gap;
          }
      out.push_back(screen_info(id, frame, work));
      primary.push_back(flag(o, "primary"));
    }
    // The primary output first, as on X11.
    std::vector<ScreenInfo> sorted;
    for (int pass = 0; pass < 2; ++pass)
      for (std::size_t i = 0; i < out.size(); ++i)
        if (primary[i] == (pass == 0)) sorted.push_back(out[i]);
    return sorted;
  }

  void keep_strips(const std::vector<Strip>& held) override {
    int want = 0;
    for (const Strip& s : held) want = std::max(want, static_cast<int>(s.thick));
    int delta = 0;
    {
      std::lock_guard lock(state_mu_);
      delta = want - gap_applied_;
      if (delta == 0) return;
      gap_applied_ = want;
    }
    Status done = run(gaps_command(delta));
    logger::log_line(done ? "INFO" : "WARN", "reserve gaps top=" + num(want) + " (i3 IPC)" +
                                                 (done ? std::string() : ": " + done.error()));
    if (!done) {
      std::lock_guard lock(state_mu_);
      gap_applied_ -= delta;
    }
  }

 private:
  // A request on the command connection, which is opened again once when it was lost. One
  // deadline for the whole of it, the wait for the connection and the second try included.
  Result<Json> ask(Message type, const std::string& payload = "") {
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
  Status run(const std::string& command) {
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

  Result<std::vector<Con>> copied() {
    std::lock_guard lock(copy_mu_);
    return copy_.cons;
  }

  std::vector<Con> listed() {
    auto all = copied();
    return all ? std::move(*all) : std::vector<Con>{};
  }

  static std::optional<Rect> frame_in(const Result<std::vector<Con>>& all, std::int64_t hwnd) {
    const Con* c = all ? find_con(*all, hwnd) : nullptr;
    return c ? std::optional<Rect>(c->frame) : std::nullopt;
  }

  // The windows with their owners, read now and kept as the copy: sway names the pid, i3 leaves
  // it to the X server. With the outputs too when the screens may have changed. A read that
  // failed is the copy as well, so that the list fails instead of showing none.
  Result<std::vector<Con>> read(bool outputs_too = false) {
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
  void forget(const std::string& why) {
    std::lock_guard lock(copy_mu_);
    copy_ = Copy{.cons = fail(why)};
  }

  // What the tree leaves to the X server for an X window: the pid (i3 names none) and whether
  // it is kept above or below.
  void fill_x_facts(std::vector<Con>& all) {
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

  // The list's rules, first failed rule first, as on X11; the owner's name aside.
  static std::optional<Exclusion> exclusion(const Con& c) {
    if (c.scratchpad) return Exclusion::minimised;
    if (!c.visible) return Exclusion::other_desktop;
    if (c.frame.w < 2 || c.frame.h < 2) return Exclusion::too_small;
    if (!c.pid) return Exclusion::no_owner;
    if (*c.pid == static_cast<std::uint32_t>(getpid())) return Exclusion::own_window;
    if (auto kind = kind_exclusion(c)) return kind;
    return std::nullopt;
  }

  void place_own(std::int64_t hwnd, const Rect& frame) override {
    const auto window = static_cast<std::uint32_t>(hwnd);
    std::optional<std::int64_t> con;
    std::uint64_t asked = 0;
    {
      std::lock_guard lock(state_mu_);
      own_ids_.insert(window);
      if (frame.w > 0 && frame.h > 0) own_places_[window] = frame;
      asked = ++own_asks_[window];
      if (auto it = own_cons_.find(window); it != own_cons_.end()) con = it->second;
    }
    // Not floated yet: the place is taken when it is. Off the caller's thread (the main one),
    // and only the latest place of a window is asked for.
    if (!con || frame.w <= 0 || frame.h <= 0) return;
    runtime::run_task([this, window, hwnd, frame, asked, con = *con] {
      logger::run_logging_exceptions("i3 IPC place",
                                     [&] { hold_own_place(window, hwnd, frame, asked, con); });
    });
  }

  void hold_own_place(std::uint32_t window, std::int64_t hwnd, const Rect& frame,
                      std::uint64_t asked, std::int64_t con) {
    auto latest = [&] {
      std::lock_guard lock(state_mu_);
      return own_asks_[window] == asked;
    };
    if (!latest() || !run(place_command(con, frame))) return;
    // sway takes the size GTK asks for after ours, and centres the window on it: the place
    // has to hold, and is asked for again once when it did not.
    if (!holds_at(hwnd, frame) && latest()) (void)run(place_command(con, frame));
    // sway tells nothing of a floating window's move: what follows our windows (the top
    // strip's reservation) hears it from here.
    notify();
  }

  // Our own windows are the ones we named (place_own): a pid is any X client's to claim.
  bool is_own(const Con& c) {
    std::lock_guard lock(state_mu_);
    return c.window && own_ids_.contains(*c.window);
  }

  // Our bars float above the tiles on every workspace, at the size and place they asked for.
  void keep_own_windows_floating(const Result<std::vector<Con>>& all) {
    if (!all) return;
    std::vector<std::string> commands;
    std::vector<std::pair<Con, Rect>> placed;
    for (const Con& c : *all) {
      if (!is_own(c) || (c.floating && c.sticky && c.border == "none")) continue;
      Rect place = c.asked;
      {
        std::lock_guard lock(state_mu_);
        if (!floated_.insert(c.con_id).second) continue;
        if (c.window) {
          own_cons_[*c.window] = c.con_id;
          if (auto it = own_places_.find(*c.window); it != own_places_.end()) place = it->second;
        }
      }
      commands.push_back(bar_command(c.con_id, place));
      placed.emplace_back(c, place);
    }
    if (commands.empty() || !run(joined(commands))) return;
    // An XWayland window that was a tile until now answers the tile's last size after ours on
    // sway, which takes it: as for an attached window, the frame has to hold, and is asked for
    // again once when it did not.
    for (const auto& [c, place] : placed)
      if (!holds_at(hwnd_of(c), place) && run(place_command(c.con_id, place)))
        (void)holds_at(hwnd_of(c), place);
    // i3 keeps floating windows at least 75 x 50 unless its configuration says otherwise; a
    // bar that came out taller than it asked is that rule, which only the user can lift.
    auto after = copied();
    if (!after) return;
    for (const Con& c : *after)
      if (is_own(c) && c.asked.h > 0 && c.frame.h > c.asked.h)
        logger::log_line("WARN", "i3 made window " + num(hwnd_of(c)) + " " + num(c.frame.h) +
                                     " px high instead of " + num(c.asked.h) +
                                     ": add `floating_minimum_size -1 x -1` to the i3 config");
  }

  bool placed_any() {
    std::lock_guard lock(state_mu_);
    return !was_tiled_.empty();
  }

  // Whether a window we placed is elsewhere than at the last look; forgets the ones gone.
  bool placed_moved() {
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

  // The X server hands a closed window's id to the next client: a window made or closed drops
  // the pid kept for its id, which may meet a new window before the next read.
  void forget_renewed(const Socket::Frame& f) {
    if (f.type != kWindowEvent) return;
    auto event = parse_reply(f.payload);
    if (!event) return;
    if (auto id = renewed_window(*event)) {
      std::lock_guard lock(pids_mu_);
      pids_.erase(*id);
    }
  }

  // Coalesced: a burst of events, and the checks and places that follow them, reach the pages
  // at most once a frame.
  void notify() { changes_.changed(); }

  void event_loop() {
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
  void follow_events(bool& lost) {
    auto s = Socket::open(path_);
    if (!s) {
      if (!lost)
        logger::log_line("WARN", "i3 IPC connection lost (" + s.error() + "); reconnecting");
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

  const std::string path_;
  std::mutex socket_mu_;
  std::unique_ptr<Socket> socket_;
  // What every read answers from, so that no read waits on the peer: the windows as last read
  // (or why that failed), the workspaces and the outputs. Read again after every burst of
  // events and every command.
  struct Copy {
    Result<std::vector<Con>> cons = fail("not read yet");
    Json workspaces;  // null until read
    Json outputs;
  };
  std::mutex copy_mu_;
  Copy copy_;
  std::mutex pids_mu_;
  ClientPids pids_;
  std::mutex state_mu_;
  std::unordered_map<std::int64_t, bool> was_tiled_;
  std::unordered_map<std::int64_t, Rect> placed_frames_;  // at the last look for a hand's move
  std::unordered_set<std::int64_t> floated_;
  // Our own windows by X id: that they are ours, where they are to be, and their containers
  // once floated.
  std::unordered_set<std::uint32_t> own_ids_;
  std::unordered_map<std::uint32_t, Rect> own_places_;
  std::unordered_map<std::uint32_t, std::int64_t> own_cons_;
  std::unordered_map<std::uint32_t, std::uint64_t> own_asks_;  // places asked for, by window
  int gap_applied_ = 0;
  ChangeNotifier changes_{window_model::kNotifyGap, "lumbrex-i3-ch"};
  std::thread watcher_;
  std::atomic<bool> stop_{false};
  std::mutex events_mu_;
  std::unique_ptr<Socket> events_;
};

}  // namespace

Result<std::unique_ptr<Desktop>> open_desktop(const std::string& socket_path) {
  auto s = Socket::open(socket_path);
  if (!s) return fail(s.error());
  auto d = std::make_unique<I3Desktop>(socket_path, std::move(*s));
  // The first copy, before anyone reads: the one wait on the peer a caller may see.
  if (Status started = d->start(); !started) return fail(started.error());
  return std::unique_ptr<Desktop>(std::move(d));
}

}  // namespace lumbrex::platform::i3ipc
