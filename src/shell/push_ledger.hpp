#pragma once
// Which bars have read the window list since it last changed. A push can be lost on its way
// (a page busy loading, a web process that restarted); a bar that has not read since the change
// is reminded a few times, and nothing is sent while nothing changes. Pure.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrex::shell {

class PushLedger {
 public:
  static constexpr int kMaxReminders = 3;

  // The list changed: every bar is behind until it reads.
  void changed();
  // The bar asked for the list.
  void read(std::string_view label);
  // The bars among `listening` that have not read since the latest change, counting one
  // reminder; none once kMaxReminders have been given for this change.
  std::vector<std::string> remind(const std::vector<std::string>& listening);

 private:
  std::uint64_t generation_ = 0;
  int reminders_ = 0;
  std::map<std::string, std::uint64_t, std::less<>> read_;
};

}  // namespace lumbrex::shell
