#pragma once
// The sub-commands of kavrel-score; each returns the exit status.
#include "score_options.h"
#include "summary.h"

int record_command(const ScoreOptions& options);
int rescore_command(const ScoreOptions& options);
int batch_command(const ScoreOptions& options);
int calibrate_command(const ScoreOptions& options);
int plot_command(const ScoreOptions& options);
int summarize_command(const ScoreOptions& options);
int noise_command(const ScoreOptions& options);
int locate_command(const ScoreOptions& options);
int report_command(const ScoreOptions& options);

// The report's name when -o does not give one.
constexpr const char* kReportName = "report.html";

// A subcommand: its name, what runs it and its lines of the usage text.
struct Subcommand {
  const char* name;
  int (*run)(const ScoreOptions& options);
  std::string usage;
};
// Every subcommand, in the usage's order: parsing, dispatch and the usage
// text all read this one table.
const std::vector<Subcommand>& subcommands();
// The subcommand of that name, or null.
const Subcommand* find_subcommand(const std::string& name);
// Writes the report of the results `inputs` names (files, or folders of
// them) to `output`, counting in `not_ok` those not ok; false, told on
// standard error, when it cannot.
bool write_report(const std::string& output, const std::vector<std::string>& inputs, const ScoreOptions& options,
                  std::size_t* not_ok = nullptr);

// A result already written, as a summary row: a verdict file as it is, a
// movement index file scored again with the options' thresholds. What was
// taken from its record is told on standard error, or kept in `told`.
ScoreLine read_result_file(const std::string& path, const ScoreOptions& options, std::string* told = nullptr);
