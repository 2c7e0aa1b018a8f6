#pragma once
// The scoring protocol in one place: when samples are taken, how they are
// binned, and the defaults and ranges of the numbers a researcher sets.
// The window's controls and kavrel-score's options both read these.

// Sampling: one sample per step, from kRecordSkip seconds after the
// position, while record time stays below kRecordSpan.
constexpr double kSampleStep = 0.1;    // seconds between samples
constexpr double kRecordSkip = 120.0;  // seconds of video skipped before sampling
constexpr double kRecordSpan = 240.0;  // seconds of record time

// The sample loop goes on while record time, summed step by step, is below
// the span. Half a step of slack keeps a running sum that lands a hair
// above a whole span (360 s does, 240 s does not) from losing the last
// sample, and with it the last bin.
constexpr bool within_span(double record_time, double span) { return record_time < span + kSampleStep / 2; }

// Samples of a recording of `span` seconds that nothing cuts short,
// counted as the sample loop sums its steps.
constexpr int samples_in(double span) {
  int samples = 0;
  for (double t = 0.0; within_span(t, span); t = kSampleStep + t) ++samples;
  return samples;
}
// 240 s of 0.1 s steps: the sum stays below 240 after 2400 steps.
constexpr int kFullRecordingSamples = samples_in(kRecordSpan);
static_assert(kFullRecordingSamples == 2401, "the written recording has 2401 samples");

// The stretch of video scored: `skip` seconds after the position, `span`
// seconds of record time. The window scores the forced swim test's; other
// protocols choose theirs (a tail suspension test scores 6 minutes from 0).
struct ScoredWindow {
  double skip = kRecordSkip;
  double span = kRecordSpan;
  int full_samples() const { return samples_in(span); }
};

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
// The two thresholds a researcher sets: Movement Threshold (a sample is
// still below it) and Length Threshold (seconds still that make a bin immobile).
struct Thresholds {
  double movement = 0;
  double length = 0;
};

// Other protocols' windows (kavrel-score's --skip and --span).
constexpr Setting kSkipSetting{0, 3600, kRecordSkip};
constexpr Setting kSpanSetting{kBinSeconds, 3600, kRecordSpan};
// Larger than any lab camera's frame (8K is 7680 x 4320).
constexpr int kMaxFrameSide = 8192;
