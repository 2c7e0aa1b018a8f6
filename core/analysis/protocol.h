#pragma once
// The scoring protocol as one value: where the scored window lies, how it
// is sampled and binned, and the thresholds that judge it. Each front end
// makes one (the window from its controls, kavrel-score from its options)
// and hands it down; nothing below it picks a number of its own.
#include "analysis/measure.h"
#include "analysis/protocol_settings.h"
#include "analysis/thresholds.h"

struct Protocol {
  double start = kStartPosition.initial;  // the position the skip is counted from
  double skip = kSkipSetting.initial;
  double span = kSpanSetting.initial;
  double step = kSampleStep;
  int bin = kBinSeconds;
  Thresholds thresholds{kMovementThreshold.initial, kLengthThreshold.initial};
  Measure measure = kDefaultMeasure;  // what each sample's number is

  // The sample loop goes on while record time, summed step by step, is
  // below the span. Half a step of slack keeps a running sum that lands a
  // hair above a whole span (360 s does, 240 s does not) from losing the
  // last sample, and with it the last bin.
  constexpr bool within_span(double record_time) const { return record_time < span + step / 2; }
  // Samples of a recording that nothing cuts short, counted as the sample
  // loop sums its steps.
  constexpr int full_samples() const {
    int samples = 0;
    for (double t = 0.0; within_span(t); t = step + t) ++samples;
    return samples;
  }
  // A verdict falls on every sample whose index is a multiple of this.
  constexpr int samples_per_bin() const { return static_cast<int>(bin / step + 0.5); }
  // Verdicts of a whole recording.
  constexpr int full_bins() const { return static_cast<int>(span) / bin; }
  // A bin is immobile with strictly more still samples than this: the
  // Length Threshold's seconds in samples. 1 / 0.1 is exactly 10, so this
  // is the written Length Threshold x 10; l / 0.1 would differ.
  constexpr double still_samples_needed() const { return thresholds.length * (1.0 / step); }
  // The same protocol judged with other thresholds (a circle of a table, a calibration's candidate).
  constexpr Protocol with(Thresholds t) const {
    Protocol p = *this;
    p.thresholds = t;
    return p;
  }
  // Judged by its measure's own default Movement Threshold.
  Protocol with_measure_default() const {
    Protocol p = *this;
    p.thresholds.movement = default_movement_threshold(measure);
    return p;
  }
};

static_assert(Protocol().full_samples() == 2401, "240 s of 0.1 s steps: the sum stays below 240 after 2400");
static_assert(Protocol().samples_per_bin() == 50, "a verdict every 5 s");
