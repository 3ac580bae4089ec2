#include "app_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <thread>

extern char** environ;

namespace lumbrex::test {
namespace {
constexpr auto kPoll = 20ms;
// How long WebKit's helpers may take to end on their own once the program is gone.
constexpr auto kHelpersEnd = 10s;

std::optional<std::string> slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The wrapper around a test script: helpers, then the body in an async function.
std::string eval_source(const std::string& body) {
  return R"JS((function () {
  const log = (key, value) => lumbrex.invoke('log_event', {
    level: 'INFO', msg: '[e2e] ' + key + '=' + JSON.stringify(value) });
  const report = (key, value) => log(key, { ok: value === undefined ? null : value });
  const settle = async (key, promise) => {
    try {
      return await report(key, await promise);
    } catch (e) {
      return log(key, { error: e && e.message !== undefined ? e.message : String(e),
                        isError: e instanceof Error });
    }
  };
  const centre = (el) => {
    const r = el.getBoundingClientRect();
    return { x: Math.round(r.x + r.width / 2), y: Math.round(r.y + r.height / 2) };
  };
  const watch = async (key, snapshot) => {
    let last = '';
    for (;;) {
      const s = snapshot();
      const text = JSON.stringify(s);
      if (text !== last) {
        last = text;
        await report(key, s);
      }
      await new Promise((r) => setTimeout(r, 50));
    }
  };
  (async () => {
)JS" + body +
         R"JS(
  })().catch((e) => log('uncaught', { error: String(e && e.stack || e) }));
})();
)JS";
}

// --- X11 ---------------------------------------------------------------------------------------

class X {
 public:
  X() : c_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(c_)) return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
  }
  ~X() { xcb_disconnect(c_); }
  bool ok() const { return root_ != 0; }
  xcb_window_t root() const { return root_; }
  xcb_connection_t* c() const { return c_; }

  xcb_atom_t atom(const char* name) const {
    auto* r = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::strlen(name), name), nullptr);
    xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    free(r);
    return a;
  }

  // The property's raw bytes (any type), or none.
  std::optional<std::string> property(xcb_window_t w, xcb_atom_t prop) const {
    auto* r = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, w, prop, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 16), nullptr);
    if (!r) return std::nullopt;
    std::optional<std::string> out;
    if (r->type != XCB_ATOM_NONE) {
      int len = xcb_get_property_value_length(r);
      out = std::string(static_cast<const char*>(xcb_get_property_value(r)), len);
    }
    free(r);
    return out;
  }

  std::vector<std::uint32_t> cardinals(xcb_window_t w, xcb_atom_t prop) const {
    std::vector<std::uint32_t> out;
    if (auto raw = property(w, prop)) {
      out.resize(raw->size() / 4);
      if (!out.empty()) std::memcpy(out.data(), raw->data(), out.size() * 4);
    }
    return out;
  }

 private:
  xcb_connection_t* c_;
  xcb_window_t root_ = 0;
};

std::optional<XWindow> describe(const X& x, xcb_window_t w) {
  XWindow out;
  out.id = w;
  auto title = x.property(w, x.atom("_NET_WM_NAME"));
  if (!title) title = x.property(w, XCB_ATOM_WM_NAME);
  out.title = title.value_or("");
  auto* geo = xcb_get_geometry_reply(x.c(), xcb_get_geometry(x.c(), w), nullptr);
  if (!geo) return std::nullopt;
  auto* tr = xcb_translate_coordinates_reply(
      x.c(), xcb_translate_coordinates(x.c(), w, x.root(), 0, 0), nullptr);
  if (!tr) {
    free(geo);
    return std::nullopt;
  }
  out.inner_x = tr->dst_x, out.inner_y = tr->dst_y;
  out.inner_width = geo->width, out.inner_height = geo->height;
  free(geo);
  free(tr);
  auto extents = x.cardinals(w, x.atom("_NET_FRAME_EXTENTS"));  // left, right, top, bottom
  if (extents.size() < 4) extents.assign(4, 0);
  out.x = out.inner_x - static_cast<int>(extents[0]);
  out.y = out.inner_y - static_cast<int>(extents[2]);
  out.width = out.inner_width + static_cast<int>(extents[0] + extents[1]);
  out.height = out.inner_height + static_cast<int>(extents[2] + extents[3]);
  auto desktop = x.cardinals(w, x.atom("_NET_WM_DESKTOP"));
  out.desktop = desktop.empty() ? 0 : desktop[0];
  xcb_atom_t above = x.atom("_NET_WM_STATE_ABOVE");
  for (std::uint32_t state : x.cardinals(w, x.atom("_NET_WM_STATE")))
    if (state == above) out.above = true;
  return out;
}

std::uintmax_t file_size_or_zero(const fs::path& p) {
  std::error_code ec;
  auto n = fs::file_size(p, ec);
  return ec ? 0 : n;
}

struct ProcStat {
  char state = 0;
  pid_t parent = -1;
  pid_t group = -1;
};

std::optional<ProcStat> proc_stat(pid_t pid) {
  auto stat = slurp("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return std::nullopt;
  auto close = stat->rfind(')');  // the name may hold spaces and parentheses
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(stat->substr(close + 2));
  ProcStat out;
  rest >> out.state >> out.parent >> out.group;
  if (!rest) return std::nullopt;
  return out;
}

pid_t parent_of(pid_t pid) {
  auto stat = proc_stat(pid);
  return stat ? stat->parent : -1;
}

std::vector<pid_t> all_pids() {
  std::vector<pid_t> all;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    auto name = entry.path().filename().string();
    if (!name.empty() && std::all_of(name.begin(), name.end(), ::isdigit))
      all.push_back(std::stoi(name));
  }
  return all;
}

// A process of the group that still runs; one that ended but waits for its parent to reap it
// has done its work.
bool group_runs(pid_t group) {
  for (pid_t p : all_pids()) {
    auto stat = proc_stat(p);
    if (stat && stat->group == group && stat->state != 'Z' && stat->state != 'X') return true;
  }
  return false;
}
}  // namespace

std::optional<ScreenSize> screen_size() {
  X x;
  if (!x.ok()) return std::nullopt;
  auto* screen = xcb_setup_roots_iterator(xcb_get_setup(x.c())).data;
  return ScreenSize{screen->width_in_pixels, screen->height_in_pixels};
}

bool window_manager_running() {
  X x;
  if (!x.ok()) return false;
  auto check = x.cardinals(x.root(), x.atom("_NET_SUPPORTING_WM_CHECK"));
  return !check.empty() && check[0] != 0;
}

bool move_pointer(int px, int py) {
  X x;
  if (!x.ok()) return false;
  xcb_warp_pointer(x.c(), XCB_NONE, x.root(), 0, 0, 0, 0, static_cast<int16_t>(px),
                   static_cast<int16_t>(py));
  auto* r = xcb_query_pointer_reply(x.c(), xcb_query_pointer(x.c(), x.root()), nullptr);
  bool there = r && r->root_x == px && r->root_y == py;
  free(r);
  return there;
}

std::optional<platform::Rect> popup_at(int x, int y) {
  X conn;
  if (!conn.ok()) return std::nullopt;
  xcb_connection_t* c = conn.c();
  std::optional<platform::Rect> out;
  if (auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, conn.root()), nullptr)) {
    const xcb_window_t* kids = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
      auto* attr =
          xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, kids[i]), nullptr);
      auto* geo = xcb_get_geometry_reply(c, xcb_get_geometry(c, kids[i]), nullptr);
      if (attr && geo && attr->override_redirect && attr->map_state == XCB_MAP_STATE_VIEWABLE &&
          geo->height > 20 && x >= geo->x && x < geo->x + geo->width && y >= geo->y &&
          y < geo->y + geo->height)
        out = platform::Rect{geo->x, geo->y, geo->width, geo->height};
      std::free(attr);
      std::free(geo);
    }
    std::free(tree);
  }
  return out;
}

// --- AppProcess --------------------------------------------------------------------------------

AppProcess::AppProcess(const TempHome& home) : home_(home) {}

AppProcess::~AppProcess() {
  if (pid_ > 0 && !status_) {
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    int st = 0;
    ::waitpid(pid_, &st, 0);
  }
}

void AppProcess::set_env(const std::string& name, const std::string& value) { env_[name] = value; }

void AppProcess::set_services(const std::string& base) {
  set_env("LD_PRELOAD", STUCK_LOOKUP_PATH);
  set_env("LUMBREX_TELEMETRY_URL", base + "/api/v1/telemetry/events");
  set_env("LUMBREX_ADS_URL", base + "/api/v1/ads");
  set_env("LUMBREX_UPDATE_CHECK_URL", base + "/api/v1/update");
}

void AppProcess::set_eval_script(const std::string& body, const std::vector<std::string>& labels) {
  fs::path file = home_.home() / "eval.js";
  home_.write(file, eval_source(body));
  std::string list;
  for (const auto& l : labels) list += (list.empty() ? "" : ",") + l;
  set_env("LUMBREX_TEST_EVAL", file.string());
  set_env("LUMBREX_TEST_EVAL_LABELS", list);
}

bool AppProcess::start() {
  if (pid_ > 0 && !status_) return false;
  status_.reset();
  std::string binary = std::getenv("LUMBREX_BIN") ? std::getenv("LUMBREX_BIN") : LUMBREX_PATH;
  if (::access(binary.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "app_process: %s is not an executable: %s\n", binary.c_str(),
                 std::strerror(errno));
    return false;
  }

  log_offsets_.clear();
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(home_.log_dir(), ec))
    log_offsets_[entry.path().filename().string()] = file_size_or_zero(entry.path());

  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    auto eq = kv.find('=');
    if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  env.erase("LUMBREX_TEST_EVAL");
  env.erase("LUMBREX_TEST_EVAL_LABELS");
  // The texts the tests look for are the source texts; a test of another language sets its own.
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) env.erase(name);
  env["LANG"] = "C.UTF-8";
  env["HOME"] = home_.home().string();
  env["XDG_DATA_HOME"] = home_.data_home().string();
  env["XDG_CONFIG_HOME"] = home_.config_home().string();
  env["XDG_CACHE_HOME"] = home_.cache_home().string();
  for (const auto& [k, v] : env_) env[k] = v;
  std::vector<std::string> flat;
  for (const auto& [k, v] : env) flat.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& s : flat) envp.push_back(s.data());
  envp.push_back(nullptr);

  output_file_ = home_.home() / ("output-" + std::to_string(::time(nullptr)) + ".txt");
  int out = ::open(output_file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  pid_t child = ::fork();
  if (child < 0) {
    if (out >= 0) ::close(out);
    return false;
  }
  if (child == 0) {
    ::setpgid(0, 0);  // the web processes go with it when the test cleans up
    if (out >= 0) {
      ::dup2(out, 1);
      ::dup2(out, 2);
    }
    char* argv[] = {binary.data(), nullptr};
    ::execve(binary.c_str(), argv, envp.data());
    const char failed[] = "app_process: cannot execute ";
    (void)!::write(2, failed, sizeof failed - 1);
    (void)!::write(2, binary.c_str(), binary.size());
    (void)!::write(2, "\n", 1);
    _exit(127);
  }
  if (out >= 0) ::close(out);
  ::setpgid(child, child);
  pid_ = child;
  return true;
}

bool AppProcess::running() {
  if (pid_ <= 0 || status_) return false;
  return !wait_exit(0s).has_value();
}

std::vector<std::string> AppProcess::log_lines() const {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(home_.log_dir(), ec)) {
    auto name = entry.path().filename().string();
    if (name.rfind("lumbrex-", 0) == 0 && entry.path().extension() == ".log")
      files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::vector<std::string> lines;
  for (const auto& f : files) {
    auto text = slurp(f);
    if (!text) continue;
    auto it = log_offsets_.find(f.filename().string());
    std::size_t from =
        it == log_offsets_.end() ? 0 : std::min<std::size_t>(it->second, text->size());
    std::istringstream in(text->substr(from));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  return lines;
}

std::optional<std::string> AppProcess::wait_for_log(const std::string& text,
                                                    Clock::duration timeout) const {
  std::optional<std::string> found;
  wait_until(
      [&] {
        for (const auto& line : log_lines())
          if (line.find(text) != std::string::npos) {
            found = line;
            return true;
          }
        return false;
      },
      timeout, kPoll);
  return found;
}

std::optional<nlohmann::json> AppProcess::wait_for_report(const std::string& key,
                                                          Clock::duration timeout) const {
  auto line = wait_for_log("[e2e] " + key + "=", timeout);
  if (!line) return std::nullopt;
  auto at = line->find("[e2e] " + key + "=");
  auto value = nlohmann::json::parse(line->substr(at + key.size() + 7), nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

bool AppProcess::send_signal(int sig) {
  if (pid_ <= 0 || status_) return false;
  return ::kill(pid_, sig) == 0;
}

std::optional<int> AppProcess::wait_exit(Clock::duration timeout) {
  if (status_) return status_;
  if (pid_ <= 0) return std::nullopt;
  wait_until(
      [&] {
        int st = 0;
        pid_t r = ::waitpid(pid_, &st, WNOHANG);
        if (r == pid_) {
          status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
          return true;
        }
        return false;
      },
      timeout, kPoll);
  if (!status_) return status_;
  // WebKit's helpers outlive the program for a moment: its network process may still be writing
  // page storage when the program is gone. A user's session lets them finish, and so does a
  // test; only what is left past the deadline is killed.
  wait_until([&] { return !group_runs(pid_); }, kHelpersEnd, kPoll);
  ::kill(-pid_, SIGKILL);
  return status_;
}

std::vector<XWindow> AppProcess::windows() const {
  std::vector<XWindow> out;
  X x;
  if (!x.ok() || pid_ <= 0) return out;
  xcb_atom_t pid_atom = x.atom("_NET_WM_PID");
  for (std::uint32_t w : x.cardinals(x.root(), x.atom("_NET_CLIENT_LIST"))) {
    auto owner = x.cardinals(w, pid_atom);
    if (owner.empty() || static_cast<pid_t>(owner[0]) != pid_) continue;
    if (auto d = describe(x, w)) out.push_back(*d);
  }
  return out;
}

std::optional<XWindow> AppProcess::wait_for_window(const std::string& title,
                                                   const std::function<bool(const XWindow&)>& pred,
                                                   Clock::duration timeout) const {
  std::optional<XWindow> last;
  bool ok = wait_until(
      [&] {
        for (const auto& w : windows()) {
          if (w.title != title) continue;
          last = w;
          if (!pred || pred(w)) return true;
        }
        return false;
      },
      timeout, kPoll);
  return ok ? last : std::nullopt;
}

bool AppProcess::request_close(std::uint32_t window) const {
  X x;
  if (!x.ok()) return false;
  // Through the window manager, as its close button does: _NET_CLOSE_WINDOW to the root, which
  // the manager turns into WM_DELETE_WINDOW for the client.
  xcb_client_message_event_t ev{};
  ev.response_type = XCB_CLIENT_MESSAGE;
  ev.format = 32;
  ev.window = window;
  ev.type = x.atom("_NET_CLOSE_WINDOW");
  ev.data.data32[0] = XCB_CURRENT_TIME;
  ev.data.data32[1] = 2;  // source: a pager, which the manager obeys without focus checks
  xcb_send_event(x.c(), 0, x.root(),
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&ev));
  auto* sync = xcb_get_input_focus_reply(x.c(), xcb_get_input_focus(x.c()), nullptr);
  free(sync);  // a round trip: the request has reached the server before we hang up
  return sync != nullptr;
}

std::string AppProcess::output() const {
  return output_file_.empty() ? "" : slurp(output_file_).value_or("");
}

std::vector<pid_t> AppProcess::child_pids() const {
  std::vector<pid_t> all = all_pids();
  std::set<pid_t> family{pid_};
  bool grew = true;
  while (grew) {  // descendants, whatever the depth
    grew = false;
    for (pid_t p : all)
      if (!family.count(p) && family.count(parent_of(p))) grew = family.insert(p).second || grew;
  }
  family.erase(pid_);
  return {family.begin(), family.end()};
}

int AppProcess::web_processes() const {
  int count = 0;
  for (pid_t p : child_pids()) {
    std::ifstream comm("/proc/" + std::to_string(p) + "/comm");
    std::string name;
    std::getline(comm, name);
    if (name.rfind("WebKitWebProces", 0) == 0) ++count;
  }
  return count;
}

void print_run(const AppProcess& app) {
  std::cerr << "---- log of this run ----\n";
  for (const auto& line : app.log_lines()) std::cerr << line << "\n";
  std::cerr << "---- output ----\n" << app.output() << "\n";
}

}  // namespace lumbrex::test
