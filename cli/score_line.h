#pragma once
// One row of the summary: a video and circle, or a result file, and how it came out.
#include <string>
#include <vector>

#include "analysis/protocol.h"

struct ScoreLine {
  std::string file;  // the input, with #c<k> for each of several circles
  int total = -1;
  int bins = 0;
  int samples = 0;  // -1: not known (an empty cell)
  std::string status = "ok";
  std::vector<bool> immobile_bins;  // the verdicts, for the endpoints
  std::vector<bool> measured_bins;  // bin by bin, whether it held a measured sample; empty: not known
  std::vector<int> still_samples, measured_samples;  // bin by bin; empty: not known (a verdict file)
  int circle = 1;                   // which of its video's circles, from 1
  std::string label;                // a table's label, when one was given
  double outside = -1;              // the circle check's share outside; negative: not checked
  Protocol protocol;                // what it was scored by: its window, bins, measure and thresholds
  bool scored_by_known = true;      // false: its measure and thresholds are not known (verdicts without a record)
};
