// How long the bar takes to show what happened on the desktop, measured as a user sees it:
//  - a registered program's new window → its tab drawn (the page notes the time of the first
//    animation frame after the tab appeared);
//  - a window closed → its tab gone;
//  - an attached window moved by hand → its tab drawn as detached.
// Windows are opened at random moments, so the times cover every phase of the page's poll.
// The desktop's moments come from the X server: the client list as a separate connection sees
// it change. Needs a display:  scripts/with-display -- build/tab_latency [ROUNDS]
#include <signal.h>
#include <sys/socket.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "app_process.hpp"
#include "x11_testwin.hpp"

namespace {
using namespace lumbrex::test;
using lumbrex::testing::TestWin;
using nlohmann::json;

long long epoch_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Reports every tab that appears, goes or turns detached, with the page's clock at the next
// frame after the change.
const std::string kPageScript = R"JS(
  const painted = () => new Promise((r) => requestAnimationFrame(() => r(Date.now())));
  const label = (t) => t.querySelector('.lbl').textContent.replace(/[\u2066-\u2069]/g, '');
  new MutationObserver(async (records) => {
    for (const rec of records) {
      for (const t of rec.addedNodes) if (t.classList?.contains('tab')) report('shown', { label: label(t), at: await painted(), pos: centre(t) });
      for (const t of rec.removedNodes) if (t.classList?.contains('tab')) report('gone', { label: label(t), at: await painted() });
      if (rec.type === 'attributes' && rec.target.className === 'tab active detached')
        report('detached', { label: label(rec.target), at: await painted() });
      if (rec.type === 'attributes' && rec.target.className === 'tab active')
        report('attached', { label: label(rec.target) });
    }
  }).observe(document.getElementById('tabs'), { childList: true, subtree: true, attributes: true, attributeFilter: ['class'] });
  await new Promise(() => {});
)JS";

// When each window entered and left the client list, as the server told a connection of ours.
class ClientListWatch {
 public:
  ClientListWatch() : c_(xcb_connect(nullptr, nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    auto* r = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, 16, "_NET_CLIENT_LIST"), nullptr);
    list_ = r->atom;
    std::free(r);
    std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c_);
    read_list();
    thread_ = std::thread([this] {
      while (auto* ev = xcb_wait_for_event(c_)) {
        if ((ev->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) read_list();
        std::free(ev);
      }
    });
  }
  ~ClientListWatch() {
    // The socket is shut first: the wait then ends with a connection error, and only after the
    // thread is gone may the connection be freed.
    ::shutdown(xcb_get_file_descriptor(c_), SHUT_RDWR);
    thread_.join();
    xcb_disconnect(c_);
  }
  std::optional<long long> entered(std::int64_t id) { return at(entered_, id); }
  std::optional<long long> left(std::int64_t id) { return at(left_, id); }

 private:
  std::optional<long long> at(std::map<std::int64_t, long long>& m, std::int64_t id) {
    std::lock_guard lock(mu_);
    auto it = m.find(id);
    return it == m.end() ? std::nullopt : std::optional(it->second);
  }
  void read_list() {
    const long long now = epoch_ms();
    auto* r = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, root_, list_, XCB_ATOM_WINDOW, 0, 65536), nullptr);
    if (!r) return;
    auto* ids = static_cast<std::uint32_t*>(xcb_get_property_value(r));
    std::set<std::int64_t> now_listed(ids, ids + xcb_get_property_value_length(r) / 4);
    std::free(r);
    std::lock_guard lock(mu_);
    // X hands a closed client's ids to the next client: each window keeps its latest times.
    for (auto id : now_listed)
      if (!listed_.contains(id)) entered_.insert_or_assign(id, now);
    for (auto id : listed_)
      if (!now_listed.contains(id)) left_.insert_or_assign(id, now);
    listed_ = std::move(now_listed);
  }
  xcb_connection_t* c_;
  xcb_window_t root_ = 0;
  xcb_atom_t list_ = 0;
  std::thread thread_;
  std::mutex mu_;
  std::set<std::int64_t> listed_;
  std::map<std::int64_t, long long> entered_, left_;
};

// The report of this kind for this tab label that came after `after` lines of the log.
std::optional<json> report_for(AppProcess& app, const std::string& kind, const std::string& label,
                               std::size_t& seen, Clock::duration timeout = 10s) {
  std::optional<json> found;
  const std::string key = "[e2e] " + kind + "=";
  wait_until(
      [&] {
        auto lines = app.log_lines();
        for (std::size_t i = seen; i < lines.size(); ++i) {
          auto at = lines[i].find(key);
          if (at == std::string::npos) continue;
          auto v = json::parse(lines[i].substr(at + key.size()), nullptr, false);
          if (v.is_object() && v["ok"].is_object() && v["ok"]["label"] == label) {
            found = v["ok"];
            seen = i + 1;
            return true;
          }
        }
        return false;
      },
      timeout, std::chrono::milliseconds(5));
  return found;
}

void print(const char* what, std::vector<long long> ms) {
  if (ms.empty()) {
    std::printf("%-34s no samples\n", what);
    return;
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%-34s median %4lld ms   max %4lld ms   (%zu samples)\n", what, ms[ms.size() / 2],
              ms.back(), ms.size());
}
}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
  TempHome home;
  home.write("registered.json", R"([{"id":"u1","name":"Bench","match":"testwin","enabled":true}])");
  home.write("window-state.json", R"({"main": {"x": 100, "y": 25, "width": 900, "height": 36}})");
  ClientListWatch watch;
  AppProcess app(home);
  app.set_eval_script(kPageScript);
  if (!app.start() || !app.wait_for_log("[main] bar ready", 60s)) {
    std::fprintf(stderr, "lumbrex did not start\n");
    return 1;
  }
  std::mt19937 rng(42);
  std::vector<long long> shown, gone, detached;
  std::size_t seen = 0;
  for (int i = 0; i < rounds; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 1200));  // any poll phase
    const std::string title = "bench " + std::to_string(i);
    std::optional<TestWin> w(std::in_place,
                             std::vector<std::string>{"--title", title, "--pos", "400,400"});
    auto tab = report_for(app, "shown", "Bench · " + title, seen);
    auto entered = watch.entered(w->id());
    if (tab && entered) shown.push_back((*tab)["at"].get<long long>() - *entered);

    if (tab && i % 4 == 0) {  // attach by a click, then move the window by hand
      std::string click = "xdotool mousemove " +
                          std::to_string(100 + (*tab)["pos"]["x"].get<int>()) + " " +
                          std::to_string(25 + (*tab)["pos"]["y"].get<int>()) + " click 1";
      if (std::system(click.c_str()) == 0 &&
          report_for(app, "attached", "Bench · " + title, seen)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300 + rng() % 900));
        const long long moved_at = epoch_ms();
        std::string move = "xdotool windowmove " + std::to_string(w->id()) + " 500 500";
        if (std::system(move.c_str()) == 0) {
          if (auto d = report_for(app, "detached", "Bench · " + title, seen))
            detached.push_back((*d)["at"].get<long long>() - moved_at);
        }
      }
    }

    std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 1200));
    const std::int64_t id = w->id();
    w.reset();  // the client ends; its window goes
    auto away = report_for(app, "gone", "Bench · " + title, seen);
    auto left = watch.left(id);
    if (away && left) gone.push_back((*away)["at"].get<long long>() - *left);
  }
  app.send_signal(SIGTERM);
  app.wait_exit();
  print("new window -> tab drawn", shown);
  print("window closed -> tab gone", gone);
  print("moved by hand -> shown detached", detached);
  return 0;
}
