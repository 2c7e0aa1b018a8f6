#pragma once
// The scoring protocol in one place: when samples are taken, how they are
// binned, and the defaults and ranges of the numbers a researcher sets.
// The window's controls and kavrel-score's options both read these.

// Sampling: one sample per step, from kRecordSkip seconds after the
// position, while record time stays below kRecordSpan.
constexpr double kSampleStep = 0.1;    // seconds between samples
constexpr double kRecordSkip = 120.0;  // seconds of video skipped before sampling
constexpr double kRecordSpan = 240.0;  // seconds of record time

// Samples of a recording that nothing cuts short: 240 s of 0.1 s steps,
// counted as the loop sums them (the sum stays below 240 after 2400 steps).
constexpr int kFullRecordingSamples = 2401;

// Bins: a verdict on every sample whose index is a multiple of this (5 s).
constexpr int kSamplesPerBin = 50;
constexpr int kBinSeconds = 5;

// A number a researcher sets: its range and its starting value.
struct Setting {
  double low, high, initial;
};
constexpr Setting kMovementThreshold{0, 256, 6};
constexpr Setting kLengthThreshold{0, 5, 2.5};  // seconds still within a bin
constexpr Setting kStartPosition{0, 1000, 0};   // seconds of video
// The circle's defaults; the window's controls reach the 640 x 480 view,
// and with a video open its frame.
constexpr Setting kCircleX0{0, 640, 166};
constexpr Setting kCircleY0{0, 480, 96};
constexpr Setting kCircleR{0, 320, 190};
// Larger than any lab camera's frame (8K is 7680 x 4320).
constexpr int kMaxFrameSide = 8192;
