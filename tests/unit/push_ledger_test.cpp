#include "shell/push_ledger.hpp"

#include <gtest/gtest.h>

namespace lumbrex::shell {
namespace {

using Labels = std::vector<std::string>;

TEST(PushLedger, OnlyBarsThatHaveNotReadSinceTheChangeAreRemindedAFewTimes) {
  PushLedger ledger;
  const Labels bars{"main", "bar-2", "bar-3"};
  EXPECT_EQ(ledger.remind(bars), bars) << "none has read at all";
  for (const auto& b : bars) ledger.read(b);
  EXPECT_EQ(ledger.remind(bars), Labels{}) << "nothing changed since they read";

  ledger.changed();
  ledger.read("main");
  ledger.read("bar-3");
  for (int i = 0; i < PushLedger::kMaxReminders; ++i)
    EXPECT_EQ(ledger.remind(bars), Labels{"bar-2"}) << "reminder " << i;
  EXPECT_EQ(ledger.remind(bars), Labels{}) << "a page that never reads is left to its own poll";

  ledger.changed();  // a new change starts the count again
  EXPECT_EQ(ledger.remind({"main"}), Labels{"main"}) << "only bars that listen";
  ledger.read("main");
  EXPECT_EQ(ledger.remind({"main"}), Labels{});
}

}  // namespace
}  // namespace lumbrex::shell
