#pragma once
// Choosing the two thresholds so that Kavrel's scoring agrees best with a
// person's, judged on the same bins Kavrel scores.
#include <string>
#include <vector>

#include "analysis/thresholds.h"
#include "analysis/sample.h"

struct Protocol;

struct Interval {
  double start = 0;  // seconds of video time
  double end = 0;
};

struct CalibrationVideo {
  std::string name;
  std::vector<MovementSample> samples;  // as read back from its movement index file
  std::vector<Interval> human;          // immobile as marked by a person; any order, may overlap
  std::vector<Interval> rated;          // the spans the person judged; empty: all of it
};

// The bins of a video as the immobility rule judges them, with a person's verdicts.
struct Bin {
  int first = 0, last = 0;  // samples, both included
  double start = 0, end = 0;  // video time it covers: a step per sample
  bool human_immobile = false;
  bool rated = true;  // the person judged it (more than half of it)
};
std::vector<Bin> rule_bins(const CalibrationVideo& video, const Protocol& protocol);
// Seconds marked immobile inside the recorded window (and the spans judged).
double human_total(const CalibrationVideo& video, const Protocol& protocol);

// Totals and bins count only the bins the person judged.
struct VideoAgreement {
  std::string name;
  double human_total = 0;
  int kavrel_total = 0;
  int bins = 0;
  int bins_agreeing = 0;
  double kappa = 0;  // Cohen's, on its own bins; not a number when one side never varies
};

struct Agreement {
  double mean_abs_error = 0;  // of per-video totals, seconds
  double bin_accuracy = 0;
  double kappa = 0;           // Cohen's, on all bins pooled
  double pearson_r = 0;       // of per-video totals
  double bias = 0;            // Bland–Altman: mean of Kavrel minus human
  double lower = 0, upper = 0;  // bias -+ 1.96 standard deviations
  std::vector<VideoAgreement> videos;
};

// How the protocol's thresholds agree with the person on these videos.
Agreement agreement(const std::vector<CalibrationVideo>& videos, const Protocol& protocol);

// How a second person's marks agree with a first's on the same videos
// (first[i] and second[i] hold the same samples): the totals' r and
// Bland–Altman (second minus first), and kappa on Kavrel's bins.
Agreement between_raters(const std::vector<CalibrationVideo>& first, const std::vector<CalibrationVideo>& second,
                         const Protocol& protocol);

struct Calibration {
  Thresholds best;
  Agreement at_best;
  // Leave one out: each video (with one video, each half of its judged
  // bins) judged by thresholds chosen on the others: those thresholds, its
  // total's error, and its figures (held_out.videos, one per fold, their
  // bins pooled for kappa and bin accuracy). Empty with nothing to leave out.
  std::vector<Thresholds> held_out_best;
  std::vector<double> held_out_error;
  double cross_validated_error = 0;  // their mean; not a number when empty
  Agreement held_out;
  // Why the fit may not carry to other videos: a rule that leans on a
  // Length Threshold near 0 or the whole bin, or a Movement Threshold that
  // almost no sample is below.
  std::vector<std::string> degenerate;
};

// Searches Movement Threshold 0 to 256 and Length Threshold 0 to 5, both in
// steps of 0.1, for the best agreement with the person's bins (Cohen's
// kappa on all bins pooled), ties broken by the smaller error of per-video
// totals, then by more agreeing bins, then by nearness to the protocol's
// thresholds (the rest of the protocol as given).
Calibration calibrate(const std::vector<CalibrationVideo>& videos, const Protocol& protocol);
