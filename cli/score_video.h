#pragma once
// Scoring one video without a window, for one circle or several.
#include <functional>
#include <string>
#include <vector>

#include "score_options.h"
#include "summary.h"

// Writes the result files of `video` and returns one line per circle.
// `progress` receives the samples taken so far.
std::vector<ScoreLine> score_video(const std::string& video, const ScoreOptions& options,
                                   const std::function<void(int samples)>& progress);
