#pragma once
// A person's immobility scores: one row per immobile interval marked,
// "file,start_s,end_s" with a header row; "file,," says the video was
// scored and never immobile.
#include <map>
#include <string>
#include <vector>

#include "analysis/calibration.h"
#include "system/error.h"

struct HumanScores {
  std::map<std::string, std::vector<Interval>> intervals;  // by video_key
};

// Refuses, with "path:line: reason", a file that cannot be read or a row
// that is not file,start,end with 0 <= start <= end.
Error read_human_scores(const std::string& path, HumanScores& scores);

// What a row's file and a movement index file are matched by: the file
// name without its folder and without "_MI.txt".
std::string video_key(const std::string& name);
