/*
 * Scores a saved movement index file again with other thresholds, without the video.
 * process_movement_file notes the chosen file in the caller's FilePath, has rescore_movement_file
 * read, score and write, and reports failures on stderr. A negative total stands for an input that
 * could not be opened.
 */
#include "commands/rescore.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "analysis/immobility_rule.h"
#include "commands/result_file.h"
#include "commands/movement_file.h"

RescoreResult rescore_movement_file(const std::string& input, const std::string& output, double movement_threshold,
                                    double length_threshold) {
  RescoreResult result;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(input.c_str(), "rb"), &std::fclose);
  // Leaves before the output is touched, so a wrong input name does not empty earlier results.
  if (!in) return result;
  // The output is made before the input is read: a file given as its own
  // output reads as empty.
  ResultFile out;
  // A failed open does not stop the scoring: later writes do nothing, the total is still computed,
  // and the error is passed on below.
  out.open(output);
  std::vector<MovementSample> samples;
  read_movement_samples(in.get(), samples);
  out.line("Index\tImI");
  ImmobilityRule rule(movement_threshold, length_threshold);
  for (const MovementSample& s : samples)
    if (auto v = rule.take(s.index, s.mi)) {
      out.line(std::to_string(v->number) + (v->immobile ? "\t1" : "\t0"));
      ++result.bins;
    }
  out.write("\r\nIm. Time\t" + std::to_string(rule.total()));
  out.close();
  result.total = rule.total();
  result.samples = static_cast<int>(samples.size());
  // Taken after the close, which can itself fail and set the error.
  result.write_error = out.error();
  return result;
}

int process_movement_file(FilePath& file, const char* chosen, double movement_threshold, double length_threshold,
                          RescoreResult* detail) {
  if (!chosen) return -1;
  set_file_path(file, chosen);
  const RescoreResult r = rescore_movement_file(file.name, kRescoreOutput, movement_threshold, length_threshold);
  if (detail) *detail = r;
  if (r.total < 0) {
    std::fprintf(stderr, "kavrel: %s: cannot open: %s\n", file.path.c_str(), std::strerror(errno));
    return -1;
  }
  // The total is returned even when saving failed; only `detail` tells the caller so.
  if (!r.write_error.empty()) std::fprintf(stderr, "kavrel: %s\n", r.write_error.c_str());
  return r.total;
}
