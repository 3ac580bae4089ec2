#include "shell/push_ledger.hpp"

namespace lumbrex::shell {

void PushLedger::changed() {
  ++generation_;
  reminders_ = 0;
}

void PushLedger::read(std::string_view label) {
  auto at = read_.find(label);
  if (at == read_.end())
    read_.emplace(std::string(label), generation_);
  else
    at->second = generation_;
}

std::vector<std::string> PushLedger::remind(const std::vector<std::string>& listening) {
  std::vector<std::string> behind;
  if (reminders_ >= kMaxReminders) return behind;
  for (const std::string& label : listening) {
    auto at = read_.find(label);
    if (at == read_.end() || at->second < generation_) behind.push_back(label);
  }
  if (!behind.empty()) ++reminders_;
  return behind;
}

}  // namespace lumbrex::shell
