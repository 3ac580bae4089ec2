#pragma once
// The X11/EWMH backend: the layer's own X connection, the live window model and EWMH requests to
// the window manager. Its methods are defined beside the X11 code they run (windows.cpp,
// control.cpp, placement.cpp, screens.cpp, diagnosis.cpp, reserve_push.cpp in this folder).
#include "platform/desktop.hpp"

namespace lumbrex::platform {

class X11Desktop final : public Desktop {
 public:
  std::string name() const override { return "x11"; }
  void watch(std::function<void()> on_change) override;
  bool controllable() override;
  std::vector<WinInfo> windows() override;
  std::vector<Shown> shown() override;
  std::optional<Rect> frame(std::int64_t hwnd) override;
  std::optional<std::uint32_t> owner(std::int64_t hwnd) override;
  std::string describe(std::int64_t hwnd) override;
  std::vector<WindowDiagnosis> diagnose() override;
  Status place_below(std::int64_t target, const Rect& bar, bool activate,
                     const std::string& size_mode, const std::string& align) override;
  Status put_back(std::int64_t hwnd, const Rect& place) override;
  Status request_close(std::int64_t hwnd) override;
  void minimize(std::int64_t hwnd) override;
  void minimize_all(const std::vector<std::int64_t>& hwnds) override;
  std::vector<ScreenInfo> screens() override;
  void keep_strips(const std::vector<Strip>& held) override;
  void place_own(std::int64_t, const Rect&) override {}
};

}  // namespace lumbrex::platform
