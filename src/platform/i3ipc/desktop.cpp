#include "platform/i3ipc/desktop.hpp"

#include <utility>

#include "platform/failure_texts.hpp"
#include "platform/i3ipc/backend.hpp"
#include "platform/i3ipc/fields.hpp"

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

Result<std::vector<SeenWindow>> I3Desktop::seen() {
  auto all = copied();
  if (!all) return fail(all.error());
  std::vector<SeenWindow> out;
  out.reserve(all->size());
  for (const Con& c : *all) out.push_back(seen_of(c));
  return out;
}

// One window, without the others' facts: frames are asked for many times a second while a
// window settles.
std::optional<SeenWindow> I3Desktop::seen_one(std::int64_t hwnd) {
  auto all = copied();
  const Con* c = all ? find_con(*all, hwnd) : nullptr;
  return c ? std::optional<SeenWindow>(seen_of(*c)) : std::nullopt;
}

void I3Desktop::read_again() { (void)read(); }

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
  std::optional<std::uint32_t> primary;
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
    if (flag(o, "primary") && !primary) primary = id;
  }
  return primary_first(std::move(out), primary);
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
