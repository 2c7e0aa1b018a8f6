// kavrel-score rescore and batch: Process Data and Batch Processing.
#include <cstdio>
#include <map>
#include <vector>

#include "commands.h"
#include "output_paths.h"
#include "scoring/batch.h"
#include "scoring/recorded_run.h"
#include "summary.h"
#include "system/paths.h"

namespace {

// Where an input's re-scored verdicts go.
std::string rescore_folder(const std::string& input, const ScoreOptions& o) {
  return o.out_dir.empty() ? folder_of(input) : o.out_dir;
}

// Process Data on one path, by its recording's protocol where the options
// give none, as a summary row.
ScoreLine rescore_one(const std::string& name, const std::string& path, const std::string& output,
                      const ScoreOptions& o) {
  const RecordingRescored r = rescore_recording(path, output, o.protocol, o.given);
  if (!r.told.empty()) std::fprintf(stderr, "kavrel-score: %s: %s\n", name.c_str(), r.told.c_str());
  return rescored_line(name, r);
}

}  // namespace

int rescore_command(const ScoreOptions& o) {
  // Inputs that share a folder each get verdicts of their own, named after
  // their movement index file ("rat1.avi_ImmobilityIndex.txt"): one
  // ImmobilityIndex.txt would hold only the last.
  std::map<std::string, int> sharing;
  for (const std::string& input : o.inputs) ++sharing[real_file(rescore_folder(input, o), kRescoreOutput)];
  const auto output_name = [&](const std::string& input) {
    if (sharing[real_file(rescore_folder(input, o), kRescoreOutput)] == 1) return std::string(kRescoreOutput);
    std::string base = file_name_of(input);
    strip_suffix(base, "_MI.txt");
    return base + "_" + kRescoreOutput;
  };
  const auto key = [&](const std::string& input) { return real_file(rescore_folder(input, o), output_name(input)); };
  if (outputs_collide(o.inputs, key, "verdicts file")) return 2;
  std::vector<ScoreLine> rows;
  bool all_ok = true;
  for (const std::string& input : o.inputs) {
    const std::string output = in_folder(rescore_folder(input, o), output_name(input));
    rows.push_back(rescore_one(input, input, output, o));
    all_ok = rows.back().status == "ok" && all_ok;
  }
  // The columns are every row's: known once each file's own protocol is.
  Summary(protocols_of(rows), false, o.bins).print(rows);
  return summary_written(all_ok ? 0 : 1);
}

int batch_command(const ScoreOptions& o) {
  const std::string& list = o.inputs[0];
  const std::string output = in_folder(o.out_dir.empty() ? folder_of(list) : o.out_dir, kBatchOutput);
  bool all_ok = true;
  // Entries are scored into the summary and the batch file only: their
  // verdict files would overwrite one another in a shared folder.
  std::vector<ScoreLine> rows;
  std::vector<std::string> paths;
  const Error written = batch_process_list(list, output, [&](const std::string& entry, const std::string& path) {
    paths.push_back(path);
    rows.push_back(rescore_one(entry, path, std::string(), o));
    return rows.back().total;
  });
  // A row is ok only once its total is in the batch file.
  std::vector<BatchEntryStatus> statuses;
  for (ScoreLine& l : rows) {
    if (!written.ok() && l.total >= 0) l.status = "cannot write " + written.message();
    statuses.push_back(BatchEntryStatus{l.file, l.total, l.status});
  }
  // Each total's status beside the batch file, as Batch Processing writes it.
  const Error statuses_written = written.ok() ? write_batch_statuses(output, statuses) : Error();
  for (ScoreLine& l : rows) {
    if (!statuses_written.ok() && l.status == "ok") l.status = "cannot write " + statuses_written.message();
    all_ok = all_ok && l.status == "ok";
  }
  Summary(protocols_of(rows), false).print(rows);
  if (!written.ok()) std::fprintf(stderr, "kavrel-score: %s\n", written.message().c_str());
  const bool reported = o.report.empty() || write_report(o.report, paths, o);
  return summary_written(all_ok && written.ok() && reported ? 0 : 1);
}
