#pragma once
// Plots as self-contained SVG files, 800 x 400.
#include <string>
#include <vector>

#include "analysis/calibration.h"

// What a movement index plot shows, whoever draws it (this SVG, the
// window's trace): record time 0 to `span` s across, 0 to `top` up.
struct MovementTrace {
  double span = 1, top = 1;
  std::vector<std::pair<double, double>> points;   // record time, movement index (measured samples)
  std::vector<std::pair<double, double>> immobile;  // record time from, to: the bins the rule finds immobile
  double threshold = 0;
  std::string title;
  // With a person's marks: the bins they call immobile, and the bins where
  // they and the rule disagree (record time from, to).
  std::vector<std::pair<double, double>> human_immobile, disagree;
};
// `human`: a person's immobile intervals (video time), or null for none.
MovementTrace movement_trace(const std::string& name, const std::vector<MovementSample>& samples,
                             const Protocol& protocol, const std::vector<Interval>* human = nullptr);

// The movement index over record time, the movement threshold, and the
// bins the rule finds immobile shaded; the total in the title. With
// `human`, a band along the top shows the bins the person marked immobile,
// and the bins where person and rule disagree are outlined.
std::string movement_plot_svg(const std::string& name, const std::vector<MovementSample>& samples,
                              const Protocol& protocol, const std::vector<Interval>* human = nullptr);
// Kavrel's total against the person's, per video, with the identity line.
std::string totals_plot_svg(const Agreement& a);
// Kavrel minus human against their mean, with the bias and its 95 % limits.
std::string bland_altman_svg(const Agreement& a);

// One video of a raster: its label and its bins' verdicts.
struct RasterRow {
  std::string label;
  std::vector<bool> immobile_bins;
  double span_s = 0;  // its own protocol's span and bin; 0: the raster's protocol's
  int bin_s = 0;
};
// A batch at a glance: one row per video, its immobile bins black,
// record time along the bottom in seconds, the labels on the left. Its
// height grows with the rows; 100 videos stay readable. The axis is the
// longest row's span, each row's bins its own.
std::string raster_svg(const std::string& title, const std::vector<RasterRow>& rows, const Protocol& protocol);
