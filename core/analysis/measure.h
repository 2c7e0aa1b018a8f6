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

enum class Measure { index, relative };

// As options, settings and run records name them: "index", "relative".
const char* measure_name(Measure m);
bool measure_named(const std::string& name, Measure& m);
// As a person reads it: "movement index", "relative movement".
const char* measure_title(Measure m);

// The Movement Threshold a measure is scored by unless one is given: a
// relative sample is still below half the animal's swimming.
constexpr double kRelativeMovementThreshold = 0.5;
double default_movement_threshold(Measure m);
// The finest step of the Movement Threshold calibrate tries, and the
// decimals that show it: 0.1 for the index, 0.01 for the relative movement.
double movement_step(Measure m);
int movement_decimals(Measure m);

// The animal's swimming: a percentile of the samples of the stretch
// skipped before the window, from at least this many seconds of it. In
// moved pixels it is the relative movement's scale; below kLeastScalePixels
// the animal barely moved (noise would set the scale). With the index, the
// index the swimming reaches: under the Movement Threshold, the circle
// dilutes the animal's movement until the threshold cannot tell it.
constexpr double kSwimmingPercentile = 0.9;
constexpr double kLeastScaleSeconds = 30;
constexpr double kLeastScalePixels = 10;

// Pixels among the spans' whose change exceeds the circle check's level
// (kPixelChangeFloor over the spans' median change).
std::uint32_t moved_pixels(const std::uint8_t* current, const std::uint8_t* previous, const std::vector<Span>& spans);
// The swimming of a circle from its samples before the window (reordered).
double swimming_of(std::vector<double>& samples);
