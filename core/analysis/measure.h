#pragma once
// What a sample's number measures. The movement index is the mean change
// of the circle's pixels, so the same animal scores lower in a larger
// circle, at a finer resolution or as a smaller animal. The relative
// movement counts the circle's pixels that moved (by the circle check's
// level) as a share of how many moved while the animal swam before the
// scored window: the 90th percentile of the skipped stretch's samples.
// Pixels off the animal's path do not move, and a finer camera or a larger
// animal grows both counts alike, so its verdicts are the animal's own.
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/movement_index.h"
#include "analysis/setting.h"

enum class Measure { index, relative };
// The measure wherever none is chosen (records without one are its).
constexpr Measure kDefaultMeasure = Measure::index;

// Everything that differs by measure but its kernel, in one row each.
struct MeasureDescription {
  Measure measure;
  const char* name;   // as options, settings and run records name it: "index", "relative"
  const char* title;  // as a person reads it: "movement index", "relative movement"
  const char* choice;   // the window's choice of it: "Index", "Relative"
  const char* readout;  // the window's readout of a sample's number: "MI", "Rel"
  const char* axis;     // a trace's axis
  // The Movement Threshold's range and the value a measure is scored by
  // unless one is given: a relative sample is still below half the
  // animal's swimming, and a share of it past twice is no threshold.
  Setting movement_threshold;
  // The finest step of the Movement Threshold calibrate tries, and the decimals that show it.
  double step;
  int decimals;
  // Scaled by the animal's swimming before the window: a recording decodes
  // the skipped stretch for it, and has no number without it.
  bool scaled_by_swimming;
  // Its number falls as the circle grows around the animal: a recording
  // checks that the swimming before the window still clears the threshold.
  bool dilution_checked;
};
const MeasureDescription& describe(Measure m);
// Every measure, in the order the usage text and the window offer them.
const std::vector<Measure>& all_measures();

const char* measure_name(Measure m);
bool measure_named(const std::string& name, Measure& m);
const char* measure_title(Measure m);
double default_movement_threshold(Measure m);
double movement_step(Measure m);
int movement_decimals(Measure m);
// Whether `threshold` is in the measure's range; otherwise `why` says so by name
// ("movement threshold 3 is not from 0 to 2 for the relative movement").
bool movement_threshold_fits(Measure m, double threshold, std::string& why);

// The animal's swimming: a percentile of the samples of the stretch
// skipped before the window, from at least this many seconds of it. In
// moved pixels it is the relative movement's scale; below kLeastScalePixels
// the animal barely moved (noise would set the scale). With the index, the
// index the swimming reaches: under the Movement Threshold, the circle
// dilutes the animal's movement until the threshold cannot tell it.
constexpr double kSwimmingPercentile = 0.9;
constexpr double kLeastScaleSeconds = 30;
constexpr double kLeastScalePixels = 10;
// The window's own swimming settles that the circle does not dilute the
// index when it reads this much over the Movement Threshold: the window is
// mostly floating, so nearer than that the swimming before it decides.
constexpr double kWindowSwimmingMargin = 1.25;

// Pixels among the spans' whose change exceeds the circle check's level
// (kPixelChangeFloor over the spans' median change).
std::uint32_t moved_pixels(const std::uint8_t* current, const std::uint8_t* previous, const std::vector<Span>& spans);
// The swimming of a circle from its samples before the window (reordered).
double swimming_of(std::vector<double>& samples);
