#pragma once
// The baseline for the window-list benchmark: the same fields read the way the classic EWMH
// command-line tools read them with Xlib, one request and one wait at a time per window and
// property.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/types.hpp"

namespace lumbrex::bench {

class XlibReader {
 public:
  XlibReader() : d_(XOpenDisplay(nullptr)) {
    if (!d_) return;
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });  // vanished windows
    root_ = DefaultRootWindow(d_);
  }
  ~XlibReader() {
    if (d_) XCloseDisplay(d_);
  }
  bool ok() const { return d_ != nullptr; }

  std::vector<platform::WinInfo> list() {
    std::vector<platform::WinInfo> out;
    auto stacking = cardinals(root_, "_NET_CLIENT_LIST_STACKING");
    auto current = cardinals(root_, "_NET_CURRENT_DESKTOP");
    const Atom normal = atom("_NET_WM_WINDOW_TYPE_NORMAL"),
               dialog = atom("_NET_WM_WINDOW_TYPE_DIALOG"), above = atom("_NET_WM_STATE_ABOVE"),
               below = atom("_NET_WM_STATE_BELOW"), hidden = atom("_NET_WM_STATE_HIDDEN");
    const auto own = static_cast<std::uint32_t>(getpid());
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
      Window w = *it;
      XWindowAttributes a;
      if (!XGetWindowAttributes(d_, w, &a) || a.map_state != IsViewable) continue;
      int rx = 0, ry = 0;
      Window child;
      if (!XTranslateCoordinates(d_, w, root_, 0, 0, &rx, &ry, &child)) continue;
      auto ext = cardinals(w, "_NET_FRAME_EXTENTS");
      auto types = cardinals(w, "_NET_WM_WINDOW_TYPE");
      auto states = cardinals(w, "_NET_WM_STATE");
      auto desktop = cardinals(w, "_NET_WM_DESKTOP");
      auto pid = cardinals(w, "_NET_WM_PID");
      auto net_name = text(w, "_NET_WM_NAME");
      auto wm_name = text(w, "WM_NAME");
      auto wm_class = text(w, "WM_CLASS");

      int fw = a.width + 2 * a.border_width, fh = a.height + 2 * a.border_width;
      if (ext.size() >= 4) fw += ext[0] + ext[1], fh += ext[2] + ext[3];
      auto has = [](const std::vector<unsigned long>& v, Atom x) {
        for (auto e : v)
          if (e == x) return true;
        return false;
      };
      if (has(states, hidden) || has(states, above) || has(states, below)) continue;
      if (!types.empty() && types[0] != normal && types[0] != dialog) continue;
      if (!desktop.empty() && !current.empty() && desktop[0] != 0xFFFFFFFF &&
          desktop[0] != current[0])
        continue;
      if (pid.empty() || pid[0] == own || fw < 2 || fh < 2) continue;

      platform::WinInfo x;
      x.hwnd = static_cast<std::int64_t>(w);
      x.pid = static_cast<std::uint32_t>(pid[0]);
      std::error_code ec;
      auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(x.pid) + "/exe", ec);
      if (!ec) x.path = exe.string(), x.process = exe.filename().string();
      if (x.process.empty() && wm_class) {
        auto nul = wm_class->find('\0');
        if (nul != std::string::npos) x.process = wm_class->substr(nul + 1).c_str();
      }
      if (x.process.find_first_not_of(" \t") == std::string::npos) continue;
      x.title = net_name && !net_name->empty() ? *net_name : wm_name.value_or("");
      if (x.title.find_first_not_of(" \t") == std::string::npos) x.title = x.process;
      out.push_back(std::move(x));
    }
    return out;
  }

 private:
  Atom atom(const char* name) { return XInternAtom(d_, name, False); }

  std::vector<unsigned long> cardinals(Window w, const char* name) {
    Atom type;
    int format;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> out;
    if (XGetWindowProperty(d_, w, atom(name), 0, 1024, False, AnyPropertyType, &type, &format, &n,
                           &after, &data) == Success &&
        data && format == 32) {
      auto* v = reinterpret_cast<unsigned long*>(data);
      out.assign(v, v + n);
    }
    if (data) XFree(data);
    return out;
  }

  std::optional<std::string> text(Window w, const char* name) {
    Atom type;
    int format;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<std::string> out;
    if (XGetWindowProperty(d_, w, atom(name), 0, 16384, False, AnyPropertyType, &type, &format, &n,
                           &after, &data) == Success &&
        data && format == 8)
      out = std::string(reinterpret_cast<char*>(data), n);
    if (data) XFree(data);
    return out;
  }

  Display* d_ = nullptr;
  Window root_ = 0;
};

}  // namespace lumbrex::bench
