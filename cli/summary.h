#pragma once
// The run's summary on standard output: CSV, one row per video and circle.
#include <string>

// The header row's columns.
constexpr const char* kSummaryColumns = "file,immobility_s,bins,samples,status";

struct ScoreLine {
  std::string file;  // the input, with #c<k> for each of several circles
  int total = -1;
  int bins = 0;
  int samples = 0;
  std::string status = "ok";
};

// A field quoted as CSV wants it when it holds a comma, a quote or a line break.
std::string csv_field(const std::string& s);

// Prints the header row.
void print_summary_header();
// Prints the row of `line`, and on standard error why it is not ok.
void print_summary_row(const ScoreLine& line);
// `status`, or 1 when the summary could not be written (a summary lost is a failure).
int summary_written(int status);
