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

// Where a person's marks of `video` are kept: "<video>_human.csv", or
// "<video>_human_<rater>.csv" for a named rater.
std::string human_file_name(const std::string& video, const std::string& rater);
// Rater names become part of a file name: 1 to 40 letters, digits, '-' or '_'.
bool valid_rater_name(const std::string& name);
// The rater a file of marks holds: NAME for "..._human_NAME.csv", "" for
// any other name (one person, or a table from elsewhere).
std::string rater_of(const std::string& path);

// Writes `scores` as read_human_scores reads them (seconds to the
// millisecond, "file,," for a video with no interval), under a temporary
// name renamed into place when whole.
Error write_human_scores(const std::string& path, const HumanScores& scores);

// Refuses, with "path:line: reason", a file that cannot be read or a row
// that is not file,start,end with 0 <= start <= end.
Error read_human_scores(const std::string& path, HumanScores& scores);

// What a row's file and a movement index file are matched by: the file
// name without its folder and without "_MI.txt".
std::string video_key(const std::string& name);
