#pragma once
// The movement index of an empty arena (water, no animal): how much the
// picture changes with nothing moving, and the lowest Movement Threshold
// that this noise would not trip.
#include <vector>

struct NoiseFloor {
  int samples = 0;
  double median = 0, p90 = 0, p99 = 0, p999 = 0, max = 0;
  // Margin times the 99.9th percentile, up to the next 0.1 (the controls'
  // step), and never below 0.1: a sample is still only below the threshold.
  double suggested_threshold = 0;
};

// Water that flickers differently from one session to the next: the
// 99.9th percentile of one empty session, with half again as much room.
constexpr double kNoiseMargin = 1.5;

// From the measured samples; not-a-number samples are left out.
NoiseFloor noise_floor(std::vector<double> movement_indexes);
