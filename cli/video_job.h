#pragma once
// One video to score and its circles, from the command line or from a table.
#include <string>
#include <vector>

#include "analysis/region.h"
#include "analysis/protocol.h"
#include "score_options.h"
#include "system/error.h"

struct VideoJob {
  std::string video;
  Protocol protocol;  // the options', with the table's start
  std::vector<Circle> circles;
  std::vector<Thresholds> thresholds;  // per circle
  std::vector<std::string> labels;     // per circle; empty without a table

  // The summary's name for circle k: the video, with #c<k> when it has several.
  std::string row_name(std::size_t k) const {
    return circles.size() == 1 ? video : video + "#c" + std::to_string(k + 1);
  }
};

// The videos of the command line, each with the options' circles and thresholds.
std::vector<VideoJob> jobs_from_options(const ScoreOptions& o);

// The table locate prints: one row per animal found, or per video where
// none could be; record --table reads it as it is.
constexpr const char* kLocateColumns = "file,x0,y0,r,located,share,rival";

// The videos of a table (--table): a header row naming the columns
// file,x0,y0,r and any of start,movement_threshold,length_threshold,label
// and locate's own, then one row per circle; a row locate found no circle
// for is refused. An empty cell takes the option's value; rows of
// one file are its circles in row order; relative names are found from the
// table's folder. Any bad row refuses the whole table, with its line.
Error read_table(const std::string& path, const ScoreOptions& o, std::vector<VideoJob>& jobs);
