#pragma once
// The few operating-system services Kavrel needs, behind one small seam.
#include <cstdint>
#include <string>

namespace platform {

// Media access needs no per-thread setup here; kept so start-up and
// shutdown read the same on every system. media_init keeps FFmpeg's own
// log lines off standard error (the core reports failures through its
// hook); the video source calls it too, so every user of the core is silent.
void media_init();
void media_shutdown();

std::string current_dir();

// Wall-clock milliseconds from an arbitrary start, never going back.
std::int64_t monotonic_ms();

}  // namespace platform
