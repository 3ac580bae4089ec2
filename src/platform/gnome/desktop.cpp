#include "platform/gnome/desktop.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

#include "logger/log.hpp"
#include "logger/paths.hpp"
#include "platform/below_geometry.hpp"
#include "platform/copy_desktop.hpp"
#include "platform/failure_texts.hpp"
#include "platform/gnome/bus.hpp"
#include "platform/gnome/enable.hpp"
#include "platform/gnome/reply.hpp"
#include "platform/placement.hpp"
#include "platform/strip_push.hpp"
#include "platform/x11/close_protocol.hpp"
#include "util/i18n.hpp"

namespace lumbrex::platform::gnome {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A Wayland client takes a new size when it answers the configure; an XWayland one at once.
constexpr auto kSettleLimit = 1500ms;
constexpr auto kSettleCheck = 15ms;
constexpr int kSizeStep = 32;  // more than any terminal's character cell
constexpr auto kReadAgain = 1s;
// The list the shell did not give: the page shows it after "창 조회 오류: " and keeps its tabs.
const char* const kListUnknown = N_("GNOME Shell이 창 목록을 알려 주지 않습니다");

GVariant* id_arg(std::uint64_t shell_id) { return g_variant_new("(t)", shell_id); }

class GnomeDesktop final : public CopyDesktop {
 public:
  explicit GnomeDesktop(std::unique_ptr<ShellBus> bus) : bus_(std::move(bus)) {
    bus_->listen([this] { changed(); });
  }

  // The bus's thread calls back into this object, and changed() asks the bus: the thread ends
  // first, while the bus is still there (a reset would clear the pointer before the bus's own
  // end joins that thread).
  ~GnomeDesktop() override { bus_->stop(); }

  std::string name() const override { return "gnome-shell"; }

  void watch(std::function<void()> on_change) override {
    std::lock_guard lock(listen_mu_);
    on_change_ = std::move(on_change);
  }

  bool controllable() override { return bus_->present(); }

  void read_again() override { (void)refresh(); }

  Status place_below(std::int64_t target, const Rect& bar, bool activate,
                     const std::string& size_mode, const std::string& align) override {
    auto found = window_or(target, _(kWindowGone));
    if (!found) return fail(found.error());
    // A minimised window that only follows the bar stays hidden, and is moved all the same: it is
    // in place when it comes back.
    const ShellWindow w = *found;
    const bool fill = size_mode_from(size_mode) == SizeMode::fill;
    const Rect want = fill ? content_region(bar)
                           : Rect{keep_x(bar, w.frame.w, align_from(align)), top_below(bar),
                                  w.frame.w, w.frame.h};
    if (activate && w.minimized)
      if (Status s = act("Unminimize", target, _(kWindowGone)); !s) return s;
    if (Status s = move_to(target, want, _(kWindowGone)); !s) return s;
    if (activate)
      if (Status s = act("Activate", target, _(kWindowGone)); !s) return s;
    if (!fill) return ok();
    // A program with size steps (a terminal) is rounded up to the next step: pull the bottom
    // edge back when it went past the work area.
    // A frame that cannot be read back is no reason to fail a window that was placed: the clamp
    // is skipped, as on X11.
    const int target_bottom = want.y + want.h;
    auto read = window_or(target, _(kWindowGone));
    if (!read) return ok();
    const Rect now = read->frame;
    if (auto nh = fill_clamp(target_bottom, now))
      return move_to(target, Rect{now.x, now.y, now.w, *nh}, _(kWindowGone));
    return ok();
  }

  Status put_back(std::int64_t hwnd, const Rect& place) override {
    return move_to(hwnd, place, "the window is gone");
  }

  // The window, or the extension that knows it, not there is a window not found; anything else
  // that kept it open, a close that failed.
  Status request_close(std::int64_t hwnd) override {
    auto id = resolve(hwnd);
    if (!id) return fail(_(kWindowNotFound));
    Reply got;
    auto w = fetch(*id, got);
    if (!got) return fail(close_refusal_text(got.error_name, got.away));
    if (!w || (w->xwayland && !asks_to_close(w->xid))) return fail(_(kCloseFailed));
    Reply r = bus_->call("Close", id_arg(*id), "()");
    if (r) return ok();
    logger::log_line("WARN",
                     "GNOME Shell Close " + num(hwnd) + ": " + r.error_name + " " + r.error);
    return fail(close_refusal_text(r.error_name, r.away));
  }

  void minimize(std::int64_t hwnd) override { minimize_all({hwnd}); }

  // Silent, as on X11: a window the shell would not minimise, or that went, stays as it is.
  void minimize_all(const std::vector<std::int64_t>& hwnds) override {
    for (std::int64_t h : hwnds)
      if (auto id = resolve(h)) (void)bus_->call("Minimize", id_arg(*id), "()");
  }

  // From the copy, like the windows: it may be asked on the main thread.
  std::vector<ScreenInfo> screens() override {
    std::lock_guard lock(screens_mu_);
    return screens_;
  }

  // The copy, before anyone reads it: while the backend opens.
  void read_copy() {
    refresh();
    read_screens();
  }

  // Mutter keeps no window out of a strip an XWayland window reserves unless it is a dock: as on
  // X11, a window that fills the work area from its top is moved below the strip.
  void keep_strips(const std::vector<Strip>& held) override {
    auto all = seen();
    if (!all) return;
    push_below_strips(*all, screens(), held, throttle_,
                      [this](const SeenWindow& w, const Rect& to) {
                        return move_to(w.hwnd, to, _(kWindowGone));
                      });
  }

  // Our bars are XWayland windows: Mutter, their X window manager, takes their X moves.
  void place_own(std::int64_t, const Rect&) override {}

 private:
  // From the copy the shell's last change left: the list command asks on the main thread. A
  // failure while the shell cannot answer (our extension is off while the screen is locked):
  // that is no news about the windows, which are still there.
  Result<std::vector<SeenWindow>> seen() override {
    auto all = latest();
    if (!all) return fail(_(kListUnknown));
    std::vector<SeenWindow> out;
    for (const ShellWindow& w : *all) out.push_back(seen_of(w));
    return out;
  }

  std::optional<SeenWindow> seen_one(std::int64_t hwnd) override {
    auto w = copied(hwnd);
    return w ? std::optional<SeenWindow>(seen_of(*w)) : std::nullopt;
  }

  // The windows as the bus's thread last read them: none while that read failed.
  std::optional<std::vector<ShellWindow>> latest() {
    std::lock_guard lock(latest_mu_);
    return latest_;
  }

  // One window of the copy. An X id (our bars') names an XWayland window.
  std::optional<ShellWindow> copied(std::int64_t hwnd) {
    const bool shell_id = shell_id_of(hwnd).has_value();
    if (!shell_id && hwnd <= 0) return std::nullopt;
    std::lock_guard lock(latest_mu_);
    if (!latest_) return std::nullopt;
    for (const ShellWindow& w : *latest_)
      if (shell_id ? w.id == hwnd : w.xid == static_cast<std::uint32_t>(hwnd)) return w;
    return std::nullopt;
  }

  // Whether the shell answered.
  bool refresh() {
    auto now = listed();
    std::lock_guard lock(latest_mu_);
    latest_ = now;
    return now.has_value();
  }

  // A window an operation has just read is newer than the copy's, and the frame in the
  // operation's reply is read from the copy. The Changed it caused reads the whole list again.
  void remember(const ShellWindow& fresh) {
    std::lock_guard lock(latest_mu_);
    if (!latest_) return;
    for (ShellWindow& w : *latest_)
      if (w.id == fresh.id) w = fresh;
  }

  // Said once for each time the shell stops answering.
  std::optional<std::vector<ShellWindow>> listed() {
    Reply r = bus_->call("GetWindows", nullptr, "(aa{sv})");
    Result<std::vector<ShellWindow>> all =
        r ? windows_from(r.value.get()) : Result<std::vector<ShellWindow>>(fail(r.error));
    if (!all) {
      if (!list_failing_.exchange(true))
        logger::log_line("WARN", "GNOME Shell window list: " + all.error());
      return std::nullopt;
    }
    list_failing_ = false;
    return std::move(*all);
  }

  // The shell's id of one of ours; an X id (our bars') is looked up among the XWayland windows.
  std::optional<std::uint64_t> resolve(std::int64_t hwnd) {
    if (auto id = shell_id_of(hwnd)) return id;
    if (hwnd <= 0) return std::nullopt;
    for (const ShellWindow& w : listed().value_or(std::vector<ShellWindow>{}))
      if (w.xid == static_cast<std::uint32_t>(hwnd)) return shell_id_of(w.id);
    return std::nullopt;
  }

  Result<ShellWindow> window_or(std::int64_t hwnd, const std::string& gone_text) {
    auto id = resolve(hwnd);
    if (!id) return fail(gone_text);
    Reply r;
    auto w = fetch(*id, r);
    if (!r) return fail(refusal_text(r.error_name, r.error, gone_text));
    return w;
  }

  // The shell's record of one window, read now; reply keeps the call's answer.
  Result<ShellWindow> fetch(std::uint64_t id, Reply& reply) {
    reply = bus_->call("GetWindow", id_arg(id), "(a{sv})");
    if (!reply) return fail(reply.error);
    GVariant* dict = g_variant_get_child_value(reply.value.get(), 0);
    auto w = window_from(dict);
    g_variant_unref(dict);
    if (w) remember(*w);
    return w;
  }

  Status act(const char* method, std::int64_t hwnd, const std::string& gone_text) {
    auto id = resolve(hwnd);
    if (!id) return fail(gone_text);
    Reply r = bus_->call(method, id_arg(*id), "()");
    if (r) return ok();
    logger::log_line("WARN", std::string("GNOME Shell ") + method + " " + num(hwnd) + ": " +
                                 r.error_name + " " + r.error);
    return fail(refusal_text(r.error_name, r.error, gone_text));
  }

  // Asks for the frame and waits until the shell shows it there: its corner exactly, its size
  // less at most a size step. A corner the shell kept elsewhere is its refusal.
  Status move_to(std::int64_t hwnd, const Rect& want, const std::string& gone_text) {
    auto id = resolve(hwnd);
    if (!id) return fail(gone_text);
    Reply r = bus_->call("MoveResize",
                         g_variant_new("(tiiii)", *id, want.x, want.y, want.w, want.h), "()");
    if (!r) {
      logger::log_line("WARN", "GNOME Shell MoveResize " + num(hwnd) + " " + rect_text(want) +
                                   ": " + r.error_name + " " + r.error);
      return fail(refusal_text(r.error_name, r.error, gone_text));
    }
    const auto deadline = Clock::now() + kSettleLimit;
    std::optional<Rect> now;
    for (;;) {
      // The shell took the move; a frame it cannot tell now leaves nothing to wait for.
      auto w = window_or(hwnd, gone_text);
      if (!w) return ok();
      now = w->frame;
      if (now->x == want.x && now->y == want.y && std::abs(now->w - want.w) < kSizeStep &&
          std::abs(now->h - want.h) < kSizeStep)
        return ok();
      if (Clock::now() >= deadline) break;
      std::this_thread::sleep_for(kSettleCheck);
    }
    // The size is the program's to choose within its limits; the place is the shell's.
    if (now->x == want.x && now->y == want.y) return ok();
    logger::log_line("WARN", "GNOME Shell kept window " + num(hwnd) + " at " + rect_text(*now) +
                                 " instead of " + rect_text(want));
    return fail(
        not_controllable("GNOME Shell kept the window at " + num(now->x) + "," + num(now->y)));
  }

  // Whether the shell answered; a failed read leaves the work areas as they were.
  bool read_screens() {
    Reply r = bus_->call("WorkAreas", nullptr, "(aa{sv})");
    if (!r) return false;
    auto list = screens_from(r.value.get());
    if (!list) return false;
    std::lock_guard lock(screens_mu_);
    screens_ = std::move(*list);
    return true;
  }

  // On the bus's thread: the windows and work areas are read again before the pages hear. A
  // list the shell did not give while it is there is asked for again a moment later: the
  // copy is all the reads see.
  void changed() {
    if (bus_->present()) {
      const bool listed = refresh();
      if (!read_screens() || !listed) bus_->again_in(kReadAgain);
    } else {
      {
        std::lock_guard lock(latest_mu_);
        latest_.reset();
      }
      std::lock_guard lock(screens_mu_);
      screens_.clear();
    }
    std::function<void()> f;
    {
      std::lock_guard lock(listen_mu_);
      f = on_change_;
    }
    if (f) f();
  }

  std::unique_ptr<ShellBus> bus_;
  std::mutex listen_mu_;
  std::function<void()> on_change_;
  std::mutex latest_mu_;
  std::optional<std::vector<ShellWindow>> latest_;  // none: not read, or the read failed
  std::atomic<bool> list_failing_{false};
  std::mutex screens_mu_;
  std::vector<ScreenInfo> screens_;
  reserve::Throttle throttle_;  // the reservation watcher's thread only
};

}  // namespace

Result<std::unique_ptr<Desktop>> open_desktop() {
  auto connection = session_connection();
  if (!connection) return fail(connection.error());
  if (shell_serving(*connection).empty()) {
    if (Status up = bring_up(*connection, logger::data_dir() / "gnome-extension-enabled"); !up) {
      g_object_unref(*connection);
      return fail(up.error());
    }
  }
  auto bus = ShellBus::connect(*connection);
  if (!bus) return fail(bus.error());
  // The shell keeps the extension it loaded until the next login: an older one still speaks
  // with us, and the user's copy is brought up to date for then.
  if (const std::uint32_t running = (*bus)->version(); running != kInterfaceVersion) {
    logger::log_line("INFO", "GNOME Shell runs extension interface " + num(running) + ", this is " +
                                 num(kInterfaceVersion) + ": the user's copy is refreshed");
    if (auto fresh = refresh_user_copy((*bus)->connection()); !fresh)
      logger::log_line("WARN", fresh.error());
  }
  auto desktop = std::make_unique<GnomeDesktop>(std::move(*bus));
  // The first list and screens() may be asked on the main thread: read them here.
  desktop->read_copy();
  return std::unique_ptr<Desktop>(std::move(desktop));
}

}  // namespace lumbrex::platform::gnome
