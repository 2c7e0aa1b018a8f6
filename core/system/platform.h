#pragma once
// The few operating-system services Kavrel needs, behind one small seam.
#include <cstddef>
#include <cstdint>
#include <ctime>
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

// The calendar time of t in UTC; false when it cannot be told.
bool utc_time(std::time_t t, std::tm& out);

// An existing folder's own path (links and dots resolved); `folder` itself
// when it cannot be found.
std::string real_path(const std::string& folder);

// `bytes` of memory straight from the system, page-aligned and zero, that
// takes no room until written; null when there is none. Given back with
// unmap_zeroed and the same size.
void* map_zeroed(std::size_t bytes);
void unmap_zeroed(void* p, std::size_t bytes);

// How many processors the program may use, at least 1.
int processors();

// Standard output as bytes, untranslated: a table printed there has the
// same line ends on every system (Windows would add CRs).
void binary_standard_output();

// While it lives, an interrupt or termination (Ctrl-C) is held back: one
// that comes is handled when it ends, so that a few renames that belong
// together are all done or none.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  unsigned char saved_[128];  // the thread's signal mask before (POSIX)
};

}  // namespace platform
