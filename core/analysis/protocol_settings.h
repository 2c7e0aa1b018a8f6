#pragma once
// The ranges and defaults of the protocol's numbers, apart from the
// Protocol value so that the controls and options that show them do not
// rebuild with it.
#include "analysis/setting.h"

constexpr Setting kMovementThreshold{0, 256, 6};
constexpr Setting kLengthThreshold{0, 5, 2.5};  // seconds still within a bin
constexpr Setting kStartPosition{0, 1000, 0};   // seconds of video
constexpr Setting kSkipSetting{0, 3600, 120};   // seconds of video skipped after the start
constexpr Setting kSpanSetting{5, 3600, 240};   // seconds of record time; at least one bin
constexpr double kSampleStep = 0.1;             // seconds of video between samples
constexpr int kBinSeconds = 5;                  // seconds of record time per verdict
