#pragma once
// A person's immobility scores: one row per immobile interval marked,
// "file,start_s,end_s" with a header row; "file,," says the video was
// scored and never immobile. Or one video rated bin by bin,
// "<video>_rated_bins.csv": "bin_start,immobile,confidence,..." with a
// row per bin judged (immobile 1 or 0), the rest of the video not judged.
#include <map>
#include <string>
#include <vector>

#include "analysis/calibration.h"
#include "system/error.h"

struct HumanScores {
  std::map<std::string, std::vector<Interval>> intervals;  // by video_key
  // The spans judged, by video_key: a video not here was judged whole.
  std::map<std::string, std::vector<Interval>> rated;
};

// The marks of a video (its video_key, or that name without its extension,
// as a rated-bins file names it); null when it has none.
const std::vector<Interval>* marks_of(const HumanScores& scores, const std::string& key);
// The spans of it judged; null when all of it was.
const std::vector<Interval>* rated_of(const HumanScores& scores, const std::string& key);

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
// that is not file,start,end with 0 <= start <= end (or, rated bin by bin,
// bin_start,immobile with immobile 0 or 1). Of a rated file, only bins of
// `confidence` count as judged, when given ("high").
Error read_human_scores(const std::string& path, HumanScores& scores, const std::string& confidence = "");

// What a row's file and a movement index file are matched by: the file
// name without its folder and without "_MI.txt".
std::string video_key(const std::string& name);
