#pragma once
// Scoring one video without a window, for one circle or several.
#include <functional>
#include <vector>

#include "score_options.h"
#include "summary.h"
#include "video_job.h"

// Writes the result files of the job's video and returns one line per circle.
// `progress` receives the samples taken so far.
std::vector<ScoreLine> score_video(const VideoJob& job, const ScoreOptions& options,
                                   const std::function<void(int samples)>& progress);
