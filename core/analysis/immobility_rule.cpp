/*
 * Adds up still samples as they arrive and settles a bin's verdict on the sample that ends it.
 */
#include "analysis/immobility_rule.h"

#include "analysis/protocol.h"

ImmobilityRule::ImmobilityRule(const Protocol& p)
    : movement_threshold_(p.thresholds.movement),
      still_needed_(p.still_samples_needed()),
      samples_per_bin_(p.samples_per_bin()),
      bin_seconds_(p.bin) {}

std::optional<Verdict> ImmobilityRule::take(int sample_index, double movement_index) {
  if (still(movement_index)) ++still_count_;
  // The first sample is counted yet ends nothing: from index 0 at 50 per bin, the first verdict
  // covers 51 samples.
  if (first_) {
    first_ = false;
    return std::nullopt;
  }
  if (!ends_bin(sample_index)) return std::nullopt;
  Verdict v{verdicts_, immobile(still_count_), still_count_};
  if (v.immobile) total_ += bin_seconds_;
  ++verdicts_;
  still_count_ = 0;
  return v;
}
