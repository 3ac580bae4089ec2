#pragma once
// A backend that keeps a copy of what its compositor tells of the windows (i3, KWin, GNOME Shell)
// supplies the copy as raw facts; every read of the seam is answered from it here, by the list's
// shared rules (listing.hpp), so that no backend can answer differently.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop.hpp"
#include "platform/listing.hpp"

namespace lumbrex::platform {

class CopyDesktop : public Desktop {
 public:
  std::vector<WinInfo> windows() final;
  Result<std::vector<WinInfo>> checked_windows() final;
  std::vector<Shown> shown() final;
  std::optional<Rect> frame(std::int64_t hwnd) final;
  std::optional<std::uint32_t> owner(std::int64_t hwnd) final;
  std::string describe(std::int64_t hwnd) final;
  // From a copy read again first: the diagnosis runs off the main thread, and is asked when
  // the list looks wrong.
  std::vector<WindowDiagnosis> diagnose() final;

 protected:
  // The copy, front-most first, or why it could not be read: the list then fails instead of
  // showing no windows. Never waits on the peer.
  virtual Result<std::vector<SeenWindow>> seen() = 0;
  // One window of the copy; by default the one seen() names hwnd.
  virtual std::optional<SeenWindow> seen_one(std::int64_t hwnd);
};

}  // namespace lumbrex::platform
