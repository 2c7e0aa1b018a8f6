// kavrel-score summarize: the summary of results already written, from
// their verdicts (_II.txt, ImmobilityIndex.txt) or scored afresh from their
// movement indexes (_MI.txt) with the thresholds given.
#include <cstdio>

#include "commands.h"
#include "scoring/input_file.h"
#include "scoring/recorded_run.h"
#include "scoring/tokens.h"
#include "scoring/verdict_file.h"
#include "summary.h"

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

ScoreLine read_result_file(const std::string& path, const ScoreOptions& o, std::string* told) {
  ScoreLine l;
  l.file = path;
  if (is_movement_file(path)) {
    // By the protocol it was recorded with, when its record of the run is there, but for what is given.
    const RecordingRescored r = rescore_recording(path, std::string(), o.protocol, o.given);
    if (told) *told = r.told;
    else if (!r.told.empty()) std::fprintf(stderr, "kavrel-score: %s: %s\n", path.c_str(), r.told.c_str());
    return rescored_line(path, r);
  }
  // A verdict file is judged against its recording's window too.
  ProtocolGiven given = o.given;
  given.thresholds = true;  // verdicts are scored already: the record's thresholds do not matter
  const RecordedRun recorded = recorded_run_of(path, given);
  if (!recorded.refused.empty()) {
    l.samples = -1;
    l.status = recorded.refused;
    return l;
  }
  std::string ignored;
  const Protocol p = rescore_protocol(recorded, o.protocol, o.given, ignored);
  const Error read = read_verdict_file(path, p, l.immobile_bins, l.total);
  if (!read.ok()) {
    l.samples = -1;
    l.status = read.message();
    return l;
  }
  // A verdict file does not say how many samples it was made of: its bins tell whether it is whole.
  l.bins = static_cast<int>(l.immobile_bins.size());
  l.samples = -1;
  const int full_bins = p.full_bins();
  if (l.bins < full_bins) l.status = "short: " + std::to_string(l.bins) + " of " + std::to_string(full_bins) + " bins";
  if (l.bins > full_bins)
    l.status = "too long: " + std::to_string(l.bins) + " bins for a window of " + std::to_string(full_bins);
  carry_recording(l, recorded);
  // Verdicts are the recording's: its measure and thresholds made them, where its record tells them.
  l.protocol = p;
  l.protocol.measure = recorded.protocol.measure;
  l.protocol.thresholds = recorded.protocol.thresholds;
  l.scored_by_known = recorded.found;
  l.circle = circle_of_result(path);
  return l;
}

int summarize_command(const ScoreOptions& o) {
  std::vector<ScoreLine> rows;
  bool all_ok = true;
  for (const std::string& path : o.inputs) {
    rows.push_back(read_result_file(path, o));
    all_ok = all_ok && rows.back().status == "ok";
  }
  // The columns are every row's: known once each file's own protocol is.
  Summary(protocols_of(rows), false, o.bins).print(rows);
  return summary_written(all_ok ? 0 : 1);
}
