#pragma once
// The few operating-system services Kavrel needs, behind one small seam.
#include <cstdint>
#include <string>

namespace platform {

// Media access needs no per-thread setup here; kept so start-up and
// shutdown read the same on every system.
void media_init();
void media_shutdown();

// Changes the process's working directory; false when it cannot.
bool change_dir(const std::string& dir);

std::string current_dir();

// Wall-clock milliseconds from an arbitrary start, never going back.
std::int64_t monotonic_ms();

}  // namespace platform
