#pragma once

namespace lumbrex::app {

// Assembles the program and runs it until it exits; returns the exit status.
int run();

}  // namespace lumbrex::app
