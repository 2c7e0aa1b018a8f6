#pragma once
// Finding the animals of an open video from its frames before the scored
// window, when animals swim hardest.
#include <atomic>

#include "analysis/animal_finder.h"
#include "media/media_source.h"

struct Protocol;

// How much of the video is looked at, and how far apart its frames are.
constexpr double kLocateSeconds = 45.0;
constexpr double kLocateStep = 0.2;
// Less video than this shows no animal's range: a clip that short gets a reason, not a circle.
constexpr double kLocateLeast = 5.0;

// Lets another thread follow a search and stop it: `looked` of `frames`
// frames have been looked at; `stop` ends it early, finding nothing.
struct LocateProgress {
  std::atomic<int> looked{0};
  std::atomic<int> frames{0};
  std::atomic<bool> stop{false};
};

// Looks at the frames from the protocol's start, through at most
// kLocateSeconds of its skip (of its span when nothing is skipped), for
// `count` animals, in `parts` stretches at once (sources of their own
// beside `m`); any number of parts finds the same. The source's frames
// are left at the last one its stretch looked at. `seen` (when given) gets
// the change the frames showed, to look again for another count.
FoundAnimals locate_animals(MediaSource& m, const Protocol& protocol, int count, int parts = 1,
                            LocateProgress* progress = nullptr, ChangeMap* seen = nullptr);
