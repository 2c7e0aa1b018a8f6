#pragma once
// One row of the summary: a video and circle, or a result file, and how it came out.
#include <string>
#include <vector>

struct ScoreLine {
  std::string file;  // the input, with #c<k> for each of several circles
  int total = -1;
  int bins = 0;
  int samples = 0;  // -1: not known (an empty cell)
  std::string status = "ok";
  std::vector<bool> immobile_bins;  // the verdicts, for the endpoints
  std::vector<bool> measured_bins;  // bin by bin, whether it held a measured sample; empty: not known
  std::string label;                // a table's label, when one was given
  double outside = -1;              // the circle check's share outside; negative: not checked
};
