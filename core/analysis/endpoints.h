#pragma once
// What forced swim papers report besides the total, from the verdicts of
// the bins (bin k covers record time k to k + 1 bins).
#include <optional>
#include <vector>

struct Protocol;

struct Endpoints {
  std::optional<int> latency_s;  // start of the first immobile bin; none when never immobile
  int bouts = 0;                 // runs of consecutive immobile bins
  int longest_bout_s = 0;
  // Immobile seconds in each minute of record time, as many minutes as the
  // span has; a minute the recording does not cover whole, or one with a bin
  // that has no measured sample, is empty.
  std::vector<std::optional<int>> minutes_s;
};

// `measured_bins`: for each bin whether it held a measured sample; empty: all did.
Endpoints endpoints_of(const std::vector<bool>& immobile_bins, const Protocol& protocol,
                       const std::vector<bool>& measured_bins = {});
