#include "scoring/rescore.h"

#include <cmath>
#include <cstdio>

#include "analysis/immobility_rule.h"
#include "scoring/movement_file.h"
#include "scoring/recording.h"
#include "scoring/result_file.h"

RescoreResult rescore_movement_file(const std::string& input, const std::string& output, double movement_threshold,
                                    double length_threshold) {
  RescoreResult result;
  std::vector<MovementSample> samples;
  result.error = read_movement_file(input, samples);
  if (!result.error.empty()) return result;
  ImmobilityRule rule(movement_threshold, length_threshold);
  ResultFile out;
  if (!output.empty()) out.open(output);
  out.line("Index\tImI");
  for (const MovementSample& s : samples) {
    if (std::isnan(s.mi)) ++result.not_measured;
    if (auto v = rule.take(s.index, s.mi)) {
      out.line(std::to_string(v->number) + (v->immobile ? "\t1" : "\t0"));
      ++result.bins;
    }
  }
  out.write("\r\nIm. Time\t" + std::to_string(rule.total()));
  if (!output.empty()) out.commit();
  result.total = rule.total();
  result.samples = static_cast<int>(samples.size());
  result.write_error = out.error();
  return result;
}

std::string rescore_status(const RescoreResult& r) {
  char why[120];
  if (!r.error.empty()) return r.error;
  if (!r.write_error.empty()) return "cannot write " + r.write_error;
  if (r.not_measured > 0) {
    std::snprintf(why, sizeof why, "damaged: %d of %d samples not measured", r.not_measured, r.samples);
    return why;
  }
  return length_status(r.samples);
}
