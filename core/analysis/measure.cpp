#include "analysis/measure.h"

#include <algorithm>

#include "analysis/protocol_settings.h"

const char* measure_name(Measure m) { return m == Measure::relative ? "relative" : "index"; }

bool measure_named(const std::string& name, Measure& m) {
  for (Measure each : {Measure::index, Measure::relative})
    if (name == measure_name(each)) return m = each, true;
  return false;
}

const char* measure_title(Measure m) { return m == Measure::relative ? "relative movement" : "movement index"; }

double default_movement_threshold(Measure m) {
  return m == Measure::relative ? kRelativeMovementThreshold : kMovementThreshold.initial;
}

double movement_step(Measure m) { return m == Measure::relative ? 0.01 : 0.1; }

int movement_decimals(Measure m) { return m == Measure::relative ? 2 : 1; }

std::uint32_t moved_pixels(const std::uint8_t* current, const std::uint8_t* previous, const std::vector<Span>& spans) {
  std::uint32_t changes[kPixelChanges] = {};
  add_changes(current, previous, spans, changes);
  std::uint64_t looked = 0;
  for (std::uint32_t n : changes) looked += n;
  return static_cast<std::uint32_t>(changed_above(changes, moved_level(changes, looked)));
}

double swimming_of(std::vector<double>& samples) {
  if (samples.empty()) return 0;
  const std::size_t at = std::min(samples.size() - 1, static_cast<std::size_t>(kSwimmingPercentile * samples.size()));
  std::nth_element(samples.begin(), samples.begin() + static_cast<long>(at), samples.end());
  return samples[at];
}
