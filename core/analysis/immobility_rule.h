#pragma once
#include <optional>

#include "analysis/protocol.h"

// A 5 s bin's verdict: its number (from 0) and whether it was immobile.
struct Verdict {
  int number = 0;
  bool immobile = false;
};

// Turns movement index samples, one per 0.1 s, into a verdict per 50
// samples and a total immobility time.
class ImmobilityRule {
 public:
  ImmobilityRule(double movement_threshold, double length_threshold)
      : movement_threshold_(movement_threshold), length_threshold_(length_threshold) {}

  // A verdict falls on every sample whose index is a multiple of 50,
  // except the first sample taken.
  std::optional<Verdict> take(int sample_index, double movement_index);

  // The sample of this index ends a bin (unless it is the first taken).
  static bool ends_bin(int sample_index) { return sample_index % kSamplesPerBin == 0; }
  // A bin with `still` samples is immobile for this Length Threshold:
  // strictly more still samples than the threshold's tenths of a second.
  static bool immobile(int still, double length_threshold) {
    return static_cast<double>(still) > length_threshold * 10.0;
  }

  // Still means strictly below the threshold; not-a-number is never still.
  bool still(double movement_index) const { return movement_index < movement_threshold_; }

  int total() const { return total_; }
  int verdicts() const { return verdicts_; }

 private:
  double movement_threshold_;
  double length_threshold_;
  int still_count_ = 0;
  int verdicts_ = 0;
  int total_ = 0;
  bool first_ = true;
};
