#pragma once
// Ctrl-C and termination, for the commands that end cleanly on them: set
// when one came, while they are caught.
#include <csignal>

extern volatile std::sig_atomic_t interrupted;

// Caught from here on: each sets `interrupted`.
void catch_interrupts();
// As the system has them again (they end the process).
void default_interrupts();
