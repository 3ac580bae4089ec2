#include "app/present.hpp"

#include "shell/shell.hpp"

namespace lumbrex::app {

void present_window(const std::string& label) {
  if (!shell::window_exists(label)) return;
  // Each request stands on its own: one that fails does not stop the next.
  for (auto op : {shell::WindowOp::show, shell::WindowOp::unminimize, shell::WindowOp::focus})
    (void)shell::window_op(label, op);
}

void present_bars() {
  for (const auto& label : shell::window_labels())
    if (label == "main" || label.starts_with("bar-")) present_window(label);
}

}  // namespace lumbrex::app
