// kavrel-score summarize: the summary of results already written, from
// their verdicts (_II.txt, ImmobilityIndex.txt) or scored afresh from their
// movement indexes (_MI.txt) with the thresholds given.
#include <cstdio>
#include <tuple>

#include "analysis/number_format.h"
#include "commands.h"
#include "scoring/input_file.h"
#include "scoring/rescore.h"
#include "scoring/run_record.h"
#include "scoring/tokens.h"
#include "scoring/verdict_file.h"
#include "summary.h"
#include "system/paths.h"

namespace {

// "Index RecordTime ..." or "Index Im.I": which kind of result a file is.
bool is_movement_file(const std::string& path) {
  Error ignored;
  const InputFile in = open_input_file(path, ignored);
  if (!in) return false;
  TokenReader tokens(in.get());
  return tokens.next() == "Index" && tokens.next() == "RecordTime";
}

}  // namespace

ScoreLine read_result_file(const std::string& path, const ScoreOptions& o) {
  ScoreLine l;
  l.file = path;
  if (is_movement_file(path)) {
    // The thresholds it was recorded with, when its record of the run is there and none are given.
    Thresholds t = o.protocol.thresholds;
    std::string base = path;
    RunRecord recorded;
    if (!o.thresholds_given && strip_suffix(base, "_MI.txt") && read_run_record(run_record_name(base), recorded)) {
      // A damaged or hand-made record must not choose a result: its thresholds are used only in range.
      const std::string record = run_record_name(base);
      for (const auto& [name, value, range] :
           {std::tuple{"movement_threshold", recorded.protocol.thresholds.movement, kMovementThreshold},
            std::tuple{"length_threshold", recorded.protocol.thresholds.length, kLengthThreshold}})
        if (!(value >= range.low && value <= range.high)) {
          l.samples = -1;
          l.status = record + ": " + name + " " + format_double(value) + " is not from " + format_double(range.low) +
                     " to " + format_double(range.high);
          return l;
        }
      t = recorded.protocol.thresholds;
      std::fprintf(stderr, "kavrel-score: %s: scored with the thresholds of %s: movement %s, length %s\n",
                   path.c_str(), record.c_str(), format_double(t.movement).c_str(), format_double(t.length).c_str());
    }
    const Protocol p = o.protocol.with(t);
    ScoreLine rescored = rescored_line(path, rescore_movement_file(path, std::string(), p), p);
    carry_circle_check(rescored, path);
    return rescored;
  }
  const Error read = read_verdict_file(path, o.protocol, l.immobile_bins, l.total);
  if (!read.ok()) {
    l.samples = -1;
    l.status = read.message();
    return l;
  }
  // A verdict file does not say how many samples it was made of: its bins tell whether it is whole.
  l.bins = static_cast<int>(l.immobile_bins.size());
  l.samples = -1;
  const int full_bins = o.protocol.full_bins();
  if (l.bins < full_bins) l.status = "short: " + std::to_string(l.bins) + " of " + std::to_string(full_bins) + " bins";
  if (l.bins > full_bins)
    l.status = "too long: " + std::to_string(l.bins) + " bins for a window of " + std::to_string(full_bins);
  carry_circle_check(l, path);
  return l;
}

int summarize_command(const ScoreOptions& o) {
  const Summary summary(o.protocol, false);
  summary.print_header();
  bool all_ok = true;
  for (const std::string& path : o.inputs) {
    const ScoreLine l = read_result_file(path, o);
    summary.print_row(l);
    all_ok = all_ok && l.status == "ok";
  }
  return summary_written(all_ok ? 0 : 1);
}
