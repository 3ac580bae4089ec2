#include "platform/x11/window_model.hpp"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <unordered_set>

namespace lumbrex::platform::window_model {
namespace {
using Clock = std::chrono::steady_clock;
constexpr auto kReconnectGap = std::chrono::seconds(1);
constexpr std::uint32_t kClientEvents =
    XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
constexpr std::uint32_t kFrameEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
constexpr std::uint32_t kRootEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;

struct Model {
  // Everything below but the listener and the wake descriptor.
  std::mutex mu;
  std::shared_ptr<X11> x;
  std::optional<Clock::time_point> last_attempt;
  bool ever_connected = false;
  bool dirty = true;
  std::optional<Snapshot> cache;
  ClientPids client_pids;  // the server's answer for each window read so far
  // Managed clients we listen to, with the frame we listen to for each (root when none).
  std::unordered_map<xcb_window_t, xcb_window_t> watched;
  std::unordered_set<xcb_atom_t> atoms;  // properties whose change changes an answer
  bool changed_since_notice = false;
  Counters counters;

  std::mutex listener_mu;
  std::function<void()> listener;

  int wake = -1;  // eventfd: the watch thread sleeps in poll() and must hear about drained events
  std::once_flag started;
  bool running = false;
};

Model& model() {
  static Model* m = new Model;  // lives as long as its thread, which is the process
  return *m;
}

void select_events(const X11& x, xcb_window_t w, std::uint32_t mask) {
  xcb_change_window_attributes(x.conn(), w, XCB_CW_EVENT_MASK, &mask);
}

std::unordered_set<xcb_atom_t> answer_atoms(const X11& x) {
  const auto* e = x.ewmh();
  return {e->_NET_CLIENT_LIST,     e->_NET_CLIENT_LIST_STACKING,
          e->_NET_CURRENT_DESKTOP, e->_NET_SUPPORTING_WM_CHECK,
          e->_NET_WORKAREA,        e->_NET_WM_NAME,
          e->_NET_WM_PID,          e->_NET_WM_STATE,
          e->_NET_WM_WINDOW_TYPE,  e->_NET_WM_DESKTOP,
          e->_NET_FRAME_EXTENTS,   x.icccm()._GTK_FRAME_EXTENTS,
          x.icccm().WM_STATE,      XCB_ATOM_WM_NAME,
          XCB_ATOM_WM_CLASS};
}

// Opens the watch connection when there is none or it broke; at most once a second, so a
// display that is gone costs nothing. Until it works the model has no answer.
bool connected_locked(Model& m) {
  if (m.x && !m.x->broken()) return true;
  auto now = Clock::now();
  if (m.last_attempt && now - *m.last_attempt < kReconnectGap) return false;
  m.last_attempt = now;
  m.x.reset();
  m.cache.reset();
  m.watched.clear();
  m.client_pids.clear();
  m.dirty = true;
  auto x = open_x11();
  if (!x) return false;
  if (m.ever_connected) ++m.counters.reconnects;
  m.ever_connected = true;
  select_events(*x, x->root(), kRootEvents);
  x->flush();
  m.atoms = answer_atoms(*x);
  m.x = std::move(x);
  m.changed_since_notice = true;  // whatever the pages saw came from an older connection
  return true;
}

// Marks the model dirty for every event that can change an answer.
void take(Model& m, const xcb_generic_event_t* ev) {
  switch (ev->response_type & 0x7f) {
    case 0:  // an error: a window we started to listen to was already gone
      return;
    case XCB_PROPERTY_NOTIFY: {
      auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(ev);
      if (!m.atoms.contains(p->atom)) return;
      break;
    }
    case XCB_DESTROY_NOTIFY: {
      // Its id may go to another client's window: ask the server again then.
      const xcb_window_t gone = reinterpret_cast<const xcb_destroy_notify_event_t*>(ev)->window;
      m.watched.erase(gone);
      m.client_pids.erase(gone);
      break;
    }
    case XCB_REPARENT_NOTIFY:
      // A new frame (a window manager took over, or let go): listen to it at the next read.
      m.watched.erase(reinterpret_cast<const xcb_reparent_notify_event_t*>(ev)->window);
      break;
    case XCB_CONFIGURE_NOTIFY:
    case XCB_MAP_NOTIFY:
    case XCB_UNMAP_NOTIFY:
    case XCB_GRAVITY_NOTIFY:
    case XCB_CIRCULATE_NOTIFY:
      break;
    default:
      return;
  }
  m.dirty = true;
  m.changed_since_notice = true;
}

void drain_locked(Model& m, bool queued_only) {
  xcb_connection_t* c = m.x->conn();
  while (auto* ev = queued_only ? xcb_poll_for_queued_event(c) : xcb_poll_for_event(c)) {
    take(m, ev);
    std::free(ev);
  }
}

void wake_thread(Model& m) {
  std::uint64_t one = 1;
  if (m.wake >= 0) (void)!write(m.wake, &one, sizeof one);
}

// One round trip: every event the server sent before its reply is in the queue after it.
void sync_locked(Model& m) {
  xcb_connection_t* c = m.x->conn();
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  bool before = m.changed_since_notice;
  drain_locked(m, true);
  if (m.changed_since_notice && !before) wake_thread(m);
}

// Listens to the clients not listened to yet, and to their frames, before they are read: a
// change after this point sends an event, a change before it is in what the read sees.
void watch_new_locked(Model& m, const DesktopFacts& d) {
  const X11& x = *m.x;
  std::vector<std::pair<xcb_window_t, xcb_query_tree_cookie_t>> fresh;
  for (xcb_window_t w : d.clients) {
    if (m.watched.contains(w)) continue;
    select_events(x, w, kClientEvents);
    fresh.emplace_back(w, xcb_query_tree(x.conn(), w));
  }
  for (auto& [w, cookie] : fresh) {
    XReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x.conn(), cookie, nullptr));
    if (!tree) continue;  // gone already: its destroy is news the read will show
    if (tree->parent != x.root()) select_events(x, tree->parent, kFrameEvents);
    m.watched[w] = tree->parent;
  }
}

const Snapshot* current_locked(Model& m) {
  sync_locked(m);
  if (!m.dirty && m.cache) {
    ++m.counters.clean_answers;
    return &*m.cache;
  }
  // Events that arrive during the read make the next question read again.
  m.dirty = false;
  m.cache = read_snapshot(
      *m.x, [&](const DesktopFacts& d) { watch_new_locked(m, d); }, &m.client_pids);
  ++m.counters.fresh_reads;
  return &*m.cache;
}

void notify(Model& m) {
  std::function<void()> listener;
  {
    std::lock_guard lock(m.listener_mu);
    listener = m.listener;
  }
  if (listener) listener();
}

void watch_loop(Model& m) {
  pthread_setname_np(pthread_self(), "lumbrex-xwatch");
  std::optional<Clock::time_point> last_notice;
  for (;;) {
    std::shared_ptr<X11> x;
    bool due = false;
    {
      std::lock_guard lock(m.mu);
      if (connected_locked(m)) {
        x = m.x;
        drain_locked(m, false);
        if (x->broken()) m.dirty = true, m.changed_since_notice = true;
      }
      if (m.changed_since_notice && x) {
        auto now = Clock::now();
        due = !last_notice || now - *last_notice >= kNotifyGap;
        if (due) m.changed_since_notice = false, last_notice = now, ++m.counters.notifications;
      }
    }
    if (due) notify(m);

    // Asleep until the server or a question has news; only a display that is not there yet
    // is retried on a clock.
    int timeout_ms = x ? -1 : static_cast<int>(kReconnectGap.count() * 1000);
    {
      std::lock_guard lock(m.mu);
      if (m.changed_since_notice && last_notice) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            *last_notice + kNotifyGap - Clock::now());
        timeout_ms = static_cast<int>(std::clamp<long long>(left.count() + 1, 0, 1000));
      }
    }
    pollfd fds[2] = {{m.wake, POLLIN, 0}, {x ? xcb_get_file_descriptor(x->conn()) : -1, POLLIN, 0}};
    if (poll(fds, 2, timeout_ms) > 0 && (fds[0].revents & POLLIN)) {
      std::uint64_t n;
      (void)!read(m.wake, &n, sizeof n);
    }
  }
}
}  // namespace

void set_listener(std::function<void()> on_change) {
  auto& m = model();
  {
    std::lock_guard lock(m.listener_mu);
    m.listener = std::move(on_change);
  }
  start();
}

void start() {
  auto& m = model();
  std::call_once(m.started, [&m] {
    m.wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m.wake < 0) return;
    try {
      std::thread(watch_loop, std::ref(m)).detach();
      m.running = true;
    } catch (const std::system_error&) {
    }
  });
}

// One part of the current snapshot; none while the model cannot answer.
template <class T>
std::optional<T> answer(T Snapshot::*part) {
  start();
  auto& m = model();
  std::lock_guard lock(m.mu);
  if (!m.running || !connected_locked(m)) return std::nullopt;
  return current_locked(m)->*part;
}

std::optional<std::vector<WinInfo>> windows() { return answer(&Snapshot::windows); }

std::optional<std::vector<Shown>> shown() { return answer(&Snapshot::shown); }

std::optional<std::optional<Rect>> frame(xcb_window_t id) {
  start();
  auto& m = model();
  std::lock_guard lock(m.mu);
  if (!m.running || !connected_locked(m)) return std::nullopt;
  sync_locked(m);
  // A changed model answers by a read of this one window, which costs less than a full read.
  if (m.dirty || !m.cache) return std::nullopt;
  auto it = m.cache->frames.find(id);
  if (it == m.cache->frames.end()) return std::nullopt;
  ++m.counters.clean_answers;
  return it->second;
}

Counters counters() {
  auto& m = model();
  std::lock_guard lock(m.mu);
  return m.counters;
}

}  // namespace lumbrex::platform::window_model
