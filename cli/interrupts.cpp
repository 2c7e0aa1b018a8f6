/*
 * The handler only sets a flag, so a running command must poll it to stop.
 */
#include "interrupts.h"

volatile std::sig_atomic_t interrupted = 0;

namespace {
void on_interrupt(int) { interrupted = 1; }
}  // namespace

void catch_interrupts() {
  std::signal(SIGINT, on_interrupt);
  std::signal(SIGTERM, on_interrupt);
}

void default_interrupts() {
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
}
