#include "analysis/immobility_rule.h"

std::optional<Verdict> ImmobilityRule::take(int sample_index, double movement_index) {
  if (still(movement_index)) ++still_count_;
  if (first_) {
    first_ = false;
    return std::nullopt;
  }
  if (sample_index % 50 != 0) return std::nullopt;
  Verdict v{verdicts_, static_cast<double>(still_count_) > count_threshold_};
  if (v.immobile) total_ += 5;
  ++verdicts_;
  still_count_ = 0;
  return v;
}
