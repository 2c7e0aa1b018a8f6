#pragma once
// The run's summary on standard output: CSV, one row per video and circle,
// the result and the endpoints labs report.
#include <string>
#include <vector>

#include "analysis/protocol.h"
#include "score_line.h"

struct RecordingRescored;
struct RecordedRun;

// The columns every row starts with.
constexpr const char* kSummaryColumns = "file,immobility_s,bins,samples,status";
// Then, from the bins' verdicts: latency_s,bouts,longest_bout_s,min1_s,...
// one minute column per minute of the longest span among the rows;
// outside_pct; and what each row was scored by.
constexpr const char* kScoredByColumns = "measure,movement_threshold,length_threshold";
// With --bins, in its place, one row per bin of each result, for
// statistics over bins; still and measured samples are empty for verdicts.
constexpr const char* kBinColumns = "file,circle,measure,bin_start_s,immobile,still_samples,measured_samples";

// The row of a movement index file re-scored, named `file`.
ScoreLine rescored_line(const std::string& file, const RecordingRescored& r);
// The recording's circle check and status, from the record of its run:
// new thresholds do not move the circle nor mend the video, so a result
// whose recording was not whole says so again.
void carry_recording(ScoreLine& line, const RecordedRun& recorded);

// Which circle of its video a result file holds: k of "<video>_c<k>_MI.txt", otherwise 1.
int circle_of_result(const std::string& path);

// The protocols of the rows, for a Summary of them.
std::vector<Protocol> protocols_of(const std::vector<ScoreLine>& lines);

// A field quoted as CSV wants it when it holds a comma, a quote or a line break.
std::string csv_field(const std::string& s);

class Summary {
 public:
  // `protocols`: the rows' (one will do where they share a window); the
  // longest span sets the minute columns, a row with fewer leaves the rest
  // empty. `labels`: a last column with each row's label.
  // `bins`: the table of bins in place of the summary (header and rows).
  Summary(const std::vector<Protocol>& protocols, bool labels, bool bins = false);
  // The columns and a row's cells as text, unquoted.
  std::vector<std::string> header_cells() const;
  std::vector<std::string> cells(const ScoreLine& line) const;
  std::string header() const;
  // The row of `line`, without its line break.
  std::string row(const ScoreLine& line) const;

  // The rows of the table of bins of `line`, without line breaks.
  std::vector<std::string> bin_rows(const ScoreLine& line) const;

  // Prints the header.
  void print_header() const;
  // Prints the row, and on standard error why it is not ok.
  void print_row(const ScoreLine& line) const;
  // The header and every row.
  void print(const std::vector<ScoreLine>& lines) const;

 private:
  std::size_t minutes_ = 0;
  bool labels_;
  bool bins_;
};

// `status`, or 1 when the summary could not be written (a summary lost is a failure).
int summary_written(int status);
