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
// one minute column per minute of the protocol's span.

// The row of a movement index file re-scored, named `file`.
ScoreLine rescored_line(const std::string& file, const RecordingRescored& r);
// The recording's circle check and status, from the record of its run:
// new thresholds do not move the circle nor mend the video, so a result
// whose recording was not whole says so again.
void carry_recording(ScoreLine& line, const RecordedRun& recorded);

// A field quoted as CSV wants it when it holds a comma, a quote or a line break.
std::string csv_field(const std::string& s);

class Summary {
 public:
  // `protocol`: its span sets the minute columns, its bins the endpoints.
  // `labels`: a last column with each row's label.
  Summary(const Protocol& protocol, bool labels) : protocol_(protocol), labels_(labels) {}
  // The columns and a row's cells as text, unquoted.
  std::vector<std::string> header_cells() const;
  std::vector<std::string> cells(const ScoreLine& line) const;
  std::string header() const;
  // The row of `line`, without its line break.
  std::string row(const ScoreLine& line) const;

  // Prints the header.
  void print_header() const;
  // Prints the row, and on standard error why it is not ok.
  void print_row(const ScoreLine& line) const;

 private:
  Protocol protocol_;
  bool labels_;
};

// `status`, or 1 when the summary could not be written (a summary lost is a failure).
int summary_written(int status);
