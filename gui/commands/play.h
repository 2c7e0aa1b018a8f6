#pragma once
#include <cstdint>

// The clock that paces playback, and the wait for events until a
// deadline; a test can put its own in their place.
struct PlayClock {
  std::int64_t (*now)();                // milliseconds
  void (*wait_events)(std::int64_t ms);  // handles events, returns within ms
};
extern PlayClock play_clock;

// Plays the open video from the position, one frame per step.
void play();
