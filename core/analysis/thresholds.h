#pragma once
// The two thresholds a researcher sets: Movement Threshold (a sample is
// still below it) and Length Threshold (seconds still that make a bin immobile).
struct Thresholds {
  double movement = 0;
  double length = 0;
};
