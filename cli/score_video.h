#pragma once
// Scoring one video without a window, for one circle or several.
#include <functional>
#include <string>
#include <vector>

#include "score_options.h"

struct ScoreLine {
  std::string file;  // the input, with #c<k> for each of several circles
  int total = -1;
  int bins = 0;
  int samples = 0;
  std::string status = "ok";
};

// Writes the result files of `video` and returns one line per circle.
// `progress` receives the samples taken so far.
std::vector<ScoreLine> score_video(const std::string& video, const ScoreOptions& options,
                                   const std::function<void(int samples)>& progress);
