#include "app/run.hpp"

int main() { return lumbrex::app::run(); }
