#include "shell/windows_push.hpp"

#include <glib.h>

#include <string>
#include <vector>

#include "logger/log.hpp"
#include "runtime/main_thread.hpp"
#include "shell/events.hpp"
#include "shell/push_ledger.hpp"
#include "shell/windows.hpp"

namespace lumbrex::shell {
namespace {

constexpr const char* kEvent = "windows-changed";

// Main thread only.
PushLedger& ledger() {
  static auto* l = new PushLedger;
  return *l;
}
guint g_reminder = 0;

std::vector<std::string> listening_labels() {
  std::vector<std::string> out;
  for (AppWindow* w : all_windows()) {
    auto at = w->listening.find(kEvent);
    if (at != w->listening.end() && at->second > 0) out.push_back(w->label);
  }
  return out;
}

gboolean remind(gpointer) {
  const auto behind = ledger().remind(listening_labels());
  for (const std::string& label : behind) {
    logger::log_line("DEBUG", "windows-changed again: " + label + " has not read the list since");
    events::deliver(kEvent, nullptr, label);
  }
  if (!behind.empty()) return G_SOURCE_CONTINUE;
  g_reminder = 0;
  return G_SOURCE_REMOVE;
}

void changed_on_main() {
  ledger().changed();
  events::deliver(kEvent, nullptr);
  if (g_reminder == 0) g_reminder = g_timeout_add(kReminderMs, remind, nullptr);
}

}  // namespace

void windows_changed() {
  if (runtime::is_main_thread())
    changed_on_main();
  else
    runtime::queue_on_main(changed_on_main);
}

void list_read(std::string_view label) { ledger().read(label); }

}  // namespace lumbrex::shell
