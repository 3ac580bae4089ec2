#include "platform/failure_texts.hpp"
#include "platform/x11/connection.hpp"
#include "platform/x11/desktop.hpp"
#include "platform/x11/window_ops.hpp"

namespace lumbrex::platform {

Status X11Desktop::request_close(std::int64_t hwnd) {
  auto x = x11();
  if (!x) return fail(_(kWindowNotFound));
  auto target = find_window(*x, hwnd);
  if (!target) return fail(_(kWindowNotFound));
  return platform::request_close(*x, *target);
}

void X11Desktop::minimize(std::int64_t hwnd) {
  auto x = x11();
  if (!x) return;
  if (auto target = find_window(*x, hwnd)) platform::minimize(*x, *target);
}

void X11Desktop::minimize_all(const std::vector<std::int64_t>& hwnds) {
  if (auto x = x11()) platform::minimize_all(*x, hwnds);
}

bool X11Desktop::controllable() {
  auto x = x11();
  return x && !x->broken();
}

}  // namespace lumbrex::platform
