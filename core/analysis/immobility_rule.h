#pragma once
#include <optional>

struct Protocol;

// A bin's verdict: its number (from 0) and whether it was immobile.
struct Verdict {
  int number = 0;
  bool immobile = false;
  int still = 0;  // its still samples
};

// Turns movement index samples, one per step, into a verdict per bin of
// samples and a total immobility time, by the protocol's thresholds.
class ImmobilityRule {
 public:
  explicit ImmobilityRule(const Protocol& p);

  // A verdict falls on every sample whose index is a multiple of the bin's
  // samples, except the first sample taken.
  std::optional<Verdict> take(int sample_index, double movement_index);

  // The sample of this index ends a bin (unless it is the first taken).
  bool ends_bin(int sample_index) const { return sample_index % samples_per_bin_ == 0; }
  // A bin with `still` samples is immobile: strictly more still samples
  // than the Length Threshold's seconds hold.
  bool immobile(int still) const { return static_cast<double>(still) > still_needed_; }

  // Still means strictly below the threshold; not-a-number is never still.
  bool still(double movement_index) const { return movement_index < movement_threshold_; }

  int total() const { return total_; }
  int verdicts() const { return verdicts_; }

 private:
  double movement_threshold_;
  double still_needed_;
  int samples_per_bin_;
  int bin_seconds_;
  int still_count_ = 0;
  int verdicts_ = 0;
  int total_ = 0;
  bool first_ = true;
};
