#include "platform/kwin/desktop.hpp"

#include <pthread.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "logger/log.hpp"
#include "platform/below_geometry.hpp"
#include "platform/copy_desktop.hpp"
#include "platform/failure_texts.hpp"
#include "platform/kwin/bus.hpp"
#include "platform/kwin/report.hpp"
#include "platform/kwin/script_files.hpp"
#include "platform/kwin/scripts.hpp"
#include "platform/placement.hpp"
#include "platform/strip_push.hpp"
#include "platform/x11/close_protocol.hpp"
#include "platform/x11/primary_monitor.hpp"
#include "util/i18n.hpp"

namespace lumbrex::platform::kwin {
namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;

// KWin answers a script's load, run and report in a few milliseconds; a loaded machine may
// take far longer, a KWin that hangs never answers.
constexpr auto kAnswerLimit = 3s;
// A watcher this long without a report, its beat included, stopped (a report of its that failed
// is never called back, and it waits for that for good): it is loaded again.
constexpr auto kSilenceLimit = 4 * kBeat;
// A Wayland window takes a new frame when its program acknowledged it: the change is waited for.
constexpr auto kSettleLimit = 1s;
constexpr int kSizeStep = 32;  // more than any terminal's character cell
// The pages hear of a burst of changes once, at most this often.
constexpr auto kChangeGap = 16ms;

Json rect_json(const Rect& r) { return {{"x", r.x}, {"y", r.y}, {"w", r.w}, {"h", r.h}}; }

// What the pages are told when an operation fails: gone when KWin no longer has the window;
// failed for anything else KWin did not do, or, when it has none, that the window cannot be
// controlled and why.
struct FailureTexts {
  const char* gone = kWindowGone;
  const char* failed = nullptr;
};

std::string failure_text(const FailureTexts& texts, const std::string& code,
                         const std::string& why) {
  if (code == "gone") return _(texts.gone);
  return texts.failed ? _(texts.failed) : not_controllable(why);
}

// Whether frame is at want: its corner exactly, its size less at most a program's size step.
bool near(const Rect& frame, const Rect& want) {
  return frame.x == want.x && frame.y == want.y && std::abs(frame.w - want.w) < kSizeStep &&
         std::abs(frame.h - want.h) < kSizeStep;
}

class KWinDesktop final : public CopyDesktop {
 public:
  ~KWinDesktop() override {
    {
      std::lock_guard lock(mu_);
      stop_ = true;
    }
    changed_.notify_all();
    if (notifier_.joinable()) notifier_.join();
    if (watchdog_.joinable()) watchdog_.join();
    if (bus_ && !watch_plugin_.empty()) bus_->unload(watch_plugin_);
    bus_.reset();
    if (!files_.dir.empty()) remove_run_dir(getpid());
  }

  Status start() {
    auto bus = Bus::open({.report = [this](const std::string& t) { on_report(t); },
                          .take = [this](const std::string& t) { return take(t); },
                          .done = [this](const std::string& t) { on_done(t); },
                          .kwin = [this](bool here) { on_kwin(here); }});
    if (!bus) return fail(bus.error());
    bus_ = std::move(*bus);
    // Watching scripts that ended runs left loaded (a process never unloads its own: the
    // backend lives until the process ends) go first.
    for (pid_t ended : ended_runs()) {
      bus_->unload(watch_plugin(ended));
      remove_run_dir(ended);
    }
    auto files = write_script_files(bus_->unique_name());
    if (!files) return fail(files.error());
    files_ = *files;
    const std::string plugin = watch_plugin(getpid());
    if (Status s = bus_->run_script(files_.watch, plugin); !s) return s;
    watch_plugin_ = plugin;
    std::unique_lock lock(mu_);
    if (!changed_.wait_for(lock, kAnswerLimit, [this] { return reports_ > 0; }))
      return fail("KWin ran our script, which never reported");
    watchdog_ = std::thread([this] { watchdog_loop(); });
    return ok();
  }

  std::string name() const override { return "kwin"; }

  void watch(std::function<void()> on_change) override {
    {
      std::lock_guard lock(mu_);
      on_change_ = std::move(on_change);
    }
    std::call_once(watch_started_, [this] { notifier_ = std::thread([this] { notify_loop(); }); });
  }

  // Not while the watcher is silent or KWin is away: the list is then what it was, and may be
  // old.
  bool controllable() override {
    std::lock_guard lock(mu_);
    return reports_ > 0 && !stale_;
  }

  Status place_below(std::int64_t target, const Rect& bar, bool activate,
                     const std::string& size_mode, const std::string& align) override {
    auto w = find(target);
    if (!w) return fail(_(kWindowGone));
    // A minimised window that only follows the bar stays hidden, and is moved all the same: it is
    // in place when it comes back.
    const bool fill = size_mode_from(size_mode) == SizeMode::fill;
    const Rect want = fill ? content_region(bar)
                           : Rect{keep_x(bar, w->frame.w, align_from(align)), top_below(bar),
                                  w->frame.w, w->frame.h};
    if (Status s = place(*w, want, activate); !s) return s;
    if (!fill) return ok();
    // A program with size steps (a terminal) is rounded up to the next step: pull the bottom
    // edge back when it went past the work area.
    // A frame that cannot be read back is no reason to fail a window that was placed: the clamp
    // is skipped, as on X11.
    const int target_bottom = want.y + want.h;
    auto now = frame(target);
    if (!now) return ok();
    if (auto nh = fill_clamp(target_bottom, *now)) {
      return place(*w, {now->x, now->y, now->w, *nh}, false);
    }
    return ok();
  }

  Status put_back(std::int64_t hwnd, const Rect& place_to) override {
    auto w = find(hwnd);
    if (!w) return fail("the window is gone");
    return place(*w, place_to, false);
  }

  Status request_close(std::int64_t hwnd) override {
    auto w = find(hwnd);
    if (!w) return fail(_(kWindowNotFound));
    if (w->x11_id && !asks_to_close(w->x11_id)) return fail(_(kCloseFailed));
    auto answer = act({{"op", "close"}, {"id", w->uuid}}, {kWindowNotFound, kCloseFailed});
    if (!answer) return fail(answer.error());
    return ok();
  }

  void minimize(std::int64_t hwnd) override { minimize_all({hwnd}); }

  // Silent, as on X11: a window KWin would not minimise stays as it is.
  void minimize_all(const std::vector<std::int64_t>& hwnds) override {
    Json ids = Json::array();
    for (std::int64_t h : hwnds)
      if (auto w = find(h)) ids.push_back(w->uuid);
    if (ids.empty()) return;
    (void)act({{"op", "minimize"}, {"ids", ids}}, {}, Logged::no);
  }

  std::vector<ScreenInfo> screens() override {
    std::lock_guard lock(mu_);
    return screens_;
  }

  // Our bars are XWayland windows without a strut (which KWin would keep only for its own
  // docks' kind): the windows that fill the work area from its top are moved below the strip,
  // as on X11, through KWin so that Wayland windows are moved too.
  void keep_strips(const std::vector<Strip>& held) override {
    const auto windows = snapshot();
    std::vector<SeenWindow> all;
    for (const auto& [id, w] : windows) all.push_back(seen_of(id, w));
    push_below_strips(all, screens(), held, throttle_, [&](const SeenWindow& seen, const Rect& to) {
      for (const auto& [id, w] : windows)
        if (id == seen.hwnd) return place(w, to, false);
      return Status(fail(_(kWindowGone)));
    });
  }

  // KWin follows our XWayland windows' own X moves, as any X window manager does.
  void place_own(std::int64_t, const Rect&) override {}

 private:
  Result<std::vector<SeenWindow>> seen() override {
    std::vector<SeenWindow> out;
    for (const auto& [id, w] : snapshot()) out.push_back(seen_of(id, w));
    return out;
  }

  std::vector<std::pair<std::int64_t, Window>> snapshot() {
    std::lock_guard lock(mu_);
    return windows_;
  }

  std::optional<Window> find(std::int64_t hwnd) {
    std::lock_guard lock(mu_);
    for (const auto& [id, w] : windows_)
      if (id == hwnd) return w;
    return std::nullopt;
  }

  // Sets the frame and waits until KWin reports it there, or where KWin put it instead at once
  // (a window of one size only), or the limit passed: a program may refuse a size, which is its
  // own. A Wayland window reads back its old frame until its program took the new one.
  Status place(const Window& w, const Rect& want, bool activate) {
    Json args = rect_json(want);
    args["op"] = "place";
    args["id"] = w.uuid;
    args["activate"] = activate;
    auto answer = act(args);
    if (!answer) return fail(answer.error());
    const bool put_elsewhere = answer->frame && !(*answer->frame == w.frame);
    std::unique_lock lock(mu_);
    changed_.wait_for(lock, kSettleLimit, [&] {
      for (const auto& [id, now] : windows_)
        if (now.uuid == w.uuid)
          return near(now.frame, want) || (put_elsewhere && now.frame == answer->frame);
      return true;  // gone: nothing to wait for
    });
    return ok();
  }

  // Runs one operation through a script of its own, which takes its arguments from us by the
  // token written into it, and waits for its answer. A script of an operation given up that
  // still runs gets no other's work, and its answer goes nowhere. One at a time all the same:
  // KWin numbers a script by how many it has loaded, so of two loaded at once one can get a
  // number still held by one on its way out, and its run reaches that one instead (seen: an
  // operation KWin never answered).
  enum class Logged { yes, no };
  Result<Answer> act(Json args, const FailureTexts& texts = {}, Logged logged = Logged::yes) {
    std::lock_guard one_at_a_time(act_mu_);
    std::uint64_t token = 0;
    {
      std::lock_guard lock(mu_);
      token = ++next_token_;
      args["token"] = token;
      pending_.emplace(token, args.dump());
      answers_.emplace(token, std::nullopt);
    }
    const std::string plugin = "lumbrex-act-" + num(getpid()) + "-" + num(token);
    auto file = write_act_file(files_, bus_->unique_name(), token);
    Status ran = file ? bus_->run_script(*file, plugin) : fail(file.error());
    std::optional<Answer> answer;
    {
      std::unique_lock lock(mu_);
      if (ran)
        changed_.wait_for(lock, kAnswerLimit, [&] { return answers_.at(token).has_value(); });
      answer = answers_.at(token);
      answers_.erase(token);
      pending_.erase(token);
    }
    if (ran) bus_->unload(plugin);
    if (file) remove_act_file(*file);
    if (!ran) return fail(failure_text(texts, "", ran.error()));
    if (!answer) return fail(failure_text(texts, "", "KWin did not answer"));
    if (answer->error) {
      if (logged == Logged::yes)
        logger::log_line("WARN", "KWin refused " + args.value("op", "") + ": " + *answer->error);
      return fail(failure_text(texts, *answer->error, "KWin " + *answer->error));
    }
    return *answer;
  }

  // On the bus thread.
  std::string take(const std::string& token_text) {
    std::uint64_t token = 0;
    const char* end = token_text.data() + token_text.size();
    if (std::from_chars(token_text.data(), end, token).ptr != end) return "{}";
    std::lock_guard lock(mu_);
    auto it = pending_.find(token);
    if (it == pending_.end()) return "{}";
    std::string work = std::move(it->second);
    pending_.erase(it);
    return work;
  }

  void on_done(const std::string& text) {
    auto answer = decode_answer(text);
    if (!answer) {
      logger::log_line("WARN", "KWin script answer: " + answer.error());
      return;
    }
    {
      std::lock_guard lock(mu_);
      auto waiting = answers_.find(answer->token);
      if (waiting == answers_.end() || waiting->second) {
        logger::log_line("WARN", "KWin answer to an operation given up or answered (token " +
                                     num(static_cast<std::int64_t>(answer->token)) + "): ignored");
        return;
      }
      waiting->second = *answer;
    }
    changed_.notify_all();
  }

  void on_report(const std::string& text) {
    {
      std::lock_guard lock(mu_);
      heard_ = Clock::now();
      stale_ = false;
    }
    // The beat of a watcher with nothing new: the list stands.
    if (text.empty()) return;
    auto report = decode_report(text);
    if (!report) {
      // The list stays the last one read: a report we could not read tells of no window gone.
      logger::log_line("WARN", "KWin script report: " + report.error());
      return;
    }
    // The primary first, as on every desktop; Plasma 5.27's scripts cannot tell it, XWayland
    // can. Asked only when the screens changed: reports come with every move.
    std::optional<std::vector<ScreenInfo>> ordered;
    {
      std::lock_guard lock(mu_);
      if (report->screens == reported_screens_ && report->primary == reported_primary_)
        ordered = screens_;
    }
    if (!ordered) {
      std::optional<std::uint32_t> primary = report->primary;
      if (!primary)
        if (auto frame = primary_monitor())
          for (const ScreenInfo& s : report->screens)
            if (s.x == frame->x && s.y == frame->y && s.w == frame->w && s.h == frame->h)
              primary = s.id;
      ordered = primary_first(report->screens, primary);
    }
    {
      std::lock_guard lock(mu_);
      stale_ = false;
      ids_.keep_only(report->windows);
      windows_.clear();
      for (Window& w : report->windows) windows_.emplace_back(ids_.of(w), std::move(w));
      reported_screens_ = std::move(report->screens);
      reported_primary_ = report->primary;
      screens_ = std::move(*ordered);
      ++reports_;
    }
    changed_.notify_all();
  }

  // On the bus thread. KWin's scripts went with the KWin that left; a new one runs none of ours.
  void on_kwin(bool here) {
    {
      std::lock_guard lock(mu_);
      stale_ = true;
      kwin_here_ = here;
      kwin_back_ = here;
    }
    changed_.notify_all();
  }

  // Loads the watcher again when it fell silent or a new KWin came; until it reports, the list
  // is the last one and controllable() says no.
  void watchdog_loop() {
    pthread_setname_np(pthread_self(), "lumbrex-kwin-wd");
    std::unique_lock lock(mu_);
    for (;;) {
      if (stop_) return;
      if (!kwin_here_) {
        changed_.wait(lock);
        continue;
      }
      const auto due = heard_ + kSilenceLimit;
      if (!kwin_back_ && Clock::now() < due) {
        changed_.wait_until(lock, due);
        continue;
      }
      const std::string why = kwin_back_ ? "KWin came back" : "KWin's watcher fell silent";
      kwin_back_ = false;
      stale_ = true;
      heard_ = Clock::now();  // the next try, if this one comes to nothing, a limit later
      lock.unlock();
      logger::log_line("WARN", why + ": loading it again");
      {
        std::lock_guard no_operation(act_mu_);  // KWin numbers a script by how many it holds
        bus_->unload(watch_plugin_);
        if (Status s = bus_->run_script(files_.watch, watch_plugin_); !s)
          logger::log_line("WARN", "KWin watcher not loaded again: " + s.error());
      }
      lock.lock();
    }
  }

  void notify_loop() {
    pthread_setname_np(pthread_self(), "lumbrex-kwin-ch");
    std::unique_lock lock(mu_);
    std::uint64_t heard = reports_;
    for (;;) {
      changed_.wait(lock, [&] { return stop_ || reports_ != heard; });
      if (stop_) return;
      // The rest of a burst comes within the gap and is told with it.
      changed_.wait_for(lock, kChangeGap, [&] { return stop_; });
      if (stop_) return;
      heard = reports_;
      auto f = on_change_;
      lock.unlock();
      if (f) logger::run_logging_exceptions("KWin change", f);
      lock.lock();
    }
  }

  using Clock = std::chrono::steady_clock;

  std::unique_ptr<Bus> bus_;
  ScriptFiles files_;
  std::string watch_plugin_;
  std::mutex act_mu_;  // held for a whole operation
  std::mutex mu_;
  std::condition_variable changed_;                       // a report, an answer, or the end
  std::vector<std::pair<std::int64_t, Window>> windows_;  // front-most first
  std::vector<ScreenInfo> screens_;                       // the primary first
  std::vector<ScreenInfo> reported_screens_;  // in KWin's order, as the last report had them
  std::optional<std::uint32_t> reported_primary_;
  Ids ids_;
  std::uint64_t reports_ = 0;
  Clock::time_point heard_ = Clock::now();        // the watcher's last report, a beat included
  bool stale_ = false;                            // the watcher is silent or KWin away
  bool kwin_here_ = true;                         // KWin is on the session bus
  bool kwin_back_ = false;                        // a new KWin, which runs none of our scripts
  std::map<std::uint64_t, std::string> pending_;  // arguments not taken yet, by token
  std::map<std::uint64_t, std::optional<Answer>> answers_;  // operations waiting, by token
  std::uint64_t next_token_ = 0;
  std::function<void()> on_change_;
  bool stop_ = false;
  std::once_flag watch_started_;
  std::thread notifier_;
  std::thread watchdog_;
  reserve::Throttle throttle_;  // keep_strips runs on the reservation watcher's thread only
};

}  // namespace

Result<std::unique_ptr<Desktop>> open_desktop() {
  auto d = std::make_unique<KWinDesktop>();
  if (Status s = d->start(); !s) return fail(s.error());
  return std::unique_ptr<Desktop>(std::move(d));
}

}  // namespace lumbrex::platform::kwin
