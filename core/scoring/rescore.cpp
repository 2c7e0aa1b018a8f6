/*
 * Scores the samples of a movement index file again, in file order, through the same VerdictFile
 * rule a recording uses. The outcome becomes one status line, which puts a refused input first,
 * then a failed output, unmeasured samples, and last the length.
 */
#include "scoring/rescore.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "analysis/protocol.h"
#include "scoring/movement_file.h"
#include "scoring/recording.h"
#include "scoring/verdict_file.h"

RescoreResult rescore_movement_file(const std::string& input, const std::string& output, const Protocol& protocol) {
  RescoreResult result;
  std::vector<MovementSample> samples;
  result.input = read_movement_file(input, samples);
  if (!result.input.ok()) return result;
  VerdictFile out(VerdictFormat::rescore, protocol);
  out.open(output);
  for (const MovementSample& s : samples) {
    // A nan sample still goes to the rule, so it keeps its place; the count only makes the status
    // say damaged.
    if (std::isnan(s.mi)) ++result.not_measured;
    out.take(s.index, s.mi);
  }
  // Renamed only after a whole finish(); any failure reaches result.output below.
  if (out.finish() && !output.empty()) out.file().commit();
  result.total = out.total();
  result.bins = out.verdicts();
  result.immobile_bins = out.immobile_bins();
  result.measured_bins = out.measured_bins();
  result.still_samples = out.still_samples();
  result.measured_samples = out.measured_samples();
  result.samples = static_cast<int>(samples.size());
  result.output = out.error();
  return result;
}

std::string rescore_status(const RescoreResult& r, const Protocol& protocol) {
  char why[120];
  if (!r.input.ok()) return r.input.message();
  if (!r.output.ok()) return "cannot write " + r.output.message();
  if (r.not_measured > 0) {
    std::snprintf(why, sizeof why, "damaged: %d of %d samples not measured", r.not_measured, r.samples);
    return why;
  }
  return length_status(r.samples, protocol.full_samples());
}
