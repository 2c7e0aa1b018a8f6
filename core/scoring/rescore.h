#pragma once
#include <string>
#include <vector>

#include "system/error.h"

struct Protocol;

constexpr const char* kRescoreOutput = "ImmobilityIndex.txt";

struct RescoreResult {
  int total = -1;       // seconds, or -1 when the input is refused
  int bins = 0;         // verdicts given
  int samples = 0;      // records scored
  int not_measured = 0; // records whose movement index is nan
  Error input;         // why the input was refused
  Error output;        // "file: reason" when the output could not be written
  std::vector<bool> immobile_bins;  // the verdicts, bin by bin
  std::vector<bool> measured_bins;  // bin by bin, whether it held a measured sample
  std::vector<int> still_samples, measured_samples;  // bin by bin
};

// Scores a movement index file again by the protocol's rule and writes
// the verdicts and the total to `output` (in place only when whole; an
// empty `output`: nothing is written). The input is not changed; an input
// that is not a movement index file is refused and nothing is written.
RescoreResult rescore_movement_file(const std::string& input, const std::string& output, const Protocol& protocol);

// "ok" for a whole recording's file of the protocol's window scored and
// written; otherwise why not.
std::string rescore_status(const RescoreResult& r, const Protocol& protocol);
