#pragma once
// A sample's two steps: the media layer fetches the frame, the analysis
// measures the circles on it against the frame before.
#include <vector>

#include "analysis/circle_set.h"
#include "media/media_source.h"

// Opens `name` and makes `set` for its frames with `circles` (one at
// least; the first keeps a difference image when the whole frame is
// shown). Headless, only the circles' part of each frame is converted.
void open_with_circles(MediaSource& m, CircleSet& set, const char* name, const std::vector<Circle>& circles);

// Headless, converts only the part of each frame the circles of `set`
// cover, and their check's rings on the grabs that ask for them.
void limit_to_circles(MediaSource& m, const CircleSet& set);

// Fetches the frame at stream time t and measures every circle of `set`
// against the frame before it; a failed fetch leaves the frames and the
// movement indexes as they were. Headless, the circle check's rings are
// converted only `with_ring` (see ring_read): the rest of the time they
// are not read.
Grab grab_frame(MediaSource& m, CircleSet& set, double t, bool with_ring = true);
