#pragma once
// Moving one foreign window below a reserved strip, and telling what became of it.
#include <optional>

#include "platform/reserve_rules.hpp"
#include "platform/x11/connection.hpp"
#include "platform/x11/window_ops.hpp"

namespace lumbrex::platform::reserve {

struct PushOutcome {
  // The window was gone before it could be read back: nothing was achieved.
  bool gone = false;
  // The heights read before and after the re-apply, when the first read-back was off.
  struct Reapply {
    int first = 0, second = 0;
  };
  std::optional<Reapply> reapplied;
};

// Sets the frame to the target, reads it back and, when the height did not take (an
// application that keeps its filled state), shrinks it briefly and sets it again. Blocking.
PushOutcome push_down(const X11& x, const Target& t, const PushTarget& to);

}  // namespace lumbrex::platform::reserve
