/*
 * Keeps one table row per measure and answers lookups by measure or by name from it, so that
 * names, ranges and steps stay together. The pixel count builds a histogram of a frame pair's
 * changes and takes its level from that same histogram; the swimming is a high percentile of a
 * circle's samples.
 */
#include "analysis/measure.h"

#include <algorithm>
#include <cstdlib>

#include "analysis/number_format.h"
#include "analysis/protocol_settings.h"

namespace {

// The index's row is the written defaults; no other row may be missing.
const MeasureDescription kMeasures[] = {
    {Measure::index, "index", "movement index", "Index", "MI", "Movement index (mean change per channel, 0-255)",
     kMovementThreshold, 0.1, 1, false, true},
    {Measure::relative, "relative", "relative movement", "Relative", "Rel",
     "Relative movement (moved pixels / the swimming before)", Setting{0, 2, 0.5}, 0.01, 2, true, false},
};

}  // namespace

const MeasureDescription& describe(Measure m) {
  for (const MeasureDescription& d : kMeasures)
    if (d.measure == m) return d;
  std::abort();  // a Measure without its row: a build fault, never a silent default
}

const std::vector<Measure>& all_measures() {
  static const std::vector<Measure> all = [] {
    std::vector<Measure> v;
    for (const MeasureDescription& d : kMeasures) v.push_back(d.measure);
    return v;
  }();
  return all;
}

const char* measure_name(Measure m) { return describe(m).name; }

// The match is exact, case included; `m` keeps its value when no row has the name.
bool measure_named(const std::string& name, Measure& m) {
  for (const MeasureDescription& d : kMeasures)
    if (name == d.name) return m = d.measure, true;
  return false;
}

const char* measure_title(Measure m) { return describe(m).title; }
double default_movement_threshold(Measure m) { return describe(m).movement_threshold.initial; }
double movement_step(Measure m) { return describe(m).step; }
int movement_decimals(Measure m) { return describe(m).decimals; }

bool movement_threshold_fits(Measure m, double threshold, std::string& why) {
  const Setting& range = describe(m).movement_threshold;
  // Both ends are allowed; not-a-number fails the comparisons and is refused.
  if (threshold >= range.low && threshold <= range.high) return true;
  why = "movement threshold " + format_double(threshold) + " is not from " + format_double(range.low) + " to " +
        format_double(range.high) + " for the " + describe(m).title;
  return false;
}

std::uint32_t moved_pixels(const std::uint8_t* current, const std::uint8_t* previous, const std::vector<Span>& spans) {
  std::uint32_t changes[kPixelChanges] = {};
  add_changes(current, previous, spans, changes);
  // Each pixel lands in one entry, so the entries add up to the pixels looked at, which the median
  // needs. A median change of 4 gives the level 45 + 3 * 4 = 57: pixels count from 58 up.
  std::uint64_t looked = 0;
  for (std::uint32_t n : changes) looked += n;
  return static_cast<std::uint32_t>(changed_above(changes, moved_level(changes, looked)));
}

double swimming_of(std::vector<double>& samples) {
  if (samples.empty()) return 0;
  // 25 samples give 0.9 * 25 = 22.5, cut to index 22, the 23rd smallest.
  const std::size_t at = std::min(samples.size() - 1, static_cast<std::size_t>(kSwimmingPercentile * samples.size()));
  std::nth_element(samples.begin(), samples.begin() + static_cast<long>(at), samples.end());
  return samples[at];
}
