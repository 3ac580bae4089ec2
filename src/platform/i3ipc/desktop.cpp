#include "platform/i3ipc/desktop.hpp"

#include <unistd.h>

#include <utility>

#include "logger/format.hpp"
#include "platform/failure_texts.hpp"
#include "platform/i3ipc/backend.hpp"
#include "platform/i3ipc/fields.hpp"
#include "platform/process_info.hpp"

namespace lumbrex::platform::i3ipc {
namespace {

Box box_of(const nlohmann::json& j) {
  const Rect r = rect_of(j);
  return {r.x, r.y, r.w, r.h};
}

}  // namespace

I3Desktop::I3Desktop(std::string path, std::unique_ptr<Socket> socket)
    : path_(std::move(path)), socket_(std::move(socket)) {}

I3Desktop::~I3Desktop() {
  stop_ = true;
  {
    std::lock_guard lock(events_mu_);
    if (events_) events_->shut();
  }
  if (watcher_.joinable()) watcher_.join();
}

std::string I3Desktop::name() const { return "i3-ipc"; }

// Reads the first copy, then follows the events that keep it current.
Status I3Desktop::start() {
  auto all = read(true);
  if (!all) return fail(all.error());
  watcher_ = std::thread([this] { event_loop(); });
  return ok();
}

// The listener hears of the copy as it stands now too: what changed before it came is not
// told again.
void I3Desktop::watch(std::function<void()> on_change) {
  changes_.set_listener(std::move(on_change));
  notify();
}

// Whether the last read of the windows was answered.
bool I3Desktop::controllable() { return copied().ok(); }

std::vector<WinInfo> I3Desktop::windows() {
  auto listed = checked_windows();
  return listed ? std::move(*listed) : std::vector<WinInfo>{};
}

Result<std::vector<WinInfo>> I3Desktop::checked_windows() {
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

std::vector<Shown> I3Desktop::shown() {
  std::vector<Shown> out;
  for (const Con& c : listed())
    if (c.window && !exclusion(c)) out.push_back({*c.window, *c.pid, c.frame});
  return out;
}

std::optional<Rect> I3Desktop::frame(std::int64_t hwnd) { return frame_in(copied(), hwnd); }

std::optional<std::uint32_t> I3Desktop::owner(std::int64_t hwnd) {
  auto all = copied();
  if (!all) return std::nullopt;
  const Con* c = find_con(*all, hwnd);
  return c ? c->pid : std::nullopt;
}

std::string I3Desktop::describe(std::int64_t hwnd) {
  auto all = copied();
  const Con* c = all ? find_con(*all, hwnd) : nullptr;
  if (!c) return "(not a window)";
  std::string owner = c->app;
  if (c->pid) owner = process_info(*c->pid).name.value_or(c->app);
  return "title='" + logger::outside_field(c->title) + "' owner='" + logger::outside_field(owner) +
         "' pid=" + (c->pid ? num(*c->pid) : std::string("-1"));
}

void I3Desktop::read_again() { (void)read(); }

std::vector<WindowDiagnosis> I3Desktop::diagnose() {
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

// The list's rules, first failed rule first, as on X11; the owner's name aside.
std::optional<Exclusion> I3Desktop::exclusion(const Con& c) {
  if (c.scratchpad) return Exclusion::minimised;
  if (!c.visible) return Exclusion::other_desktop;
  if (c.frame.w < 2 || c.frame.h < 2) return Exclusion::too_small;
  if (!c.pid) return Exclusion::no_owner;
  if (*c.pid == static_cast<std::uint32_t>(getpid())) return Exclusion::own_window;
  if (auto kind = kind_exclusion(c)) return kind;
  return std::nullopt;
}

std::vector<ScreenInfo> I3Desktop::screens() {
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

Result<std::unique_ptr<Desktop>> open_desktop(const std::string& socket_path) {
  auto s = Socket::open(socket_path);
  if (!s) return fail(s.error());
  auto d = std::make_unique<I3Desktop>(socket_path, std::move(*s));
  // The first copy, before anyone reads: the one wait on the peer a caller may see.
  if (Status started = d->start(); !started) return fail(started.error());
  return std::unique_ptr<Desktop>(std::move(d));
}

}  // namespace lumbrex::platform::i3ipc
