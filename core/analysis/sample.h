#pragma once

// One record of a movement index file.
struct MovementSample {
  int index = 0;          // the Index column
  double video_time = 0;  // seconds
  double mi = 0;          // movement index as written
};
