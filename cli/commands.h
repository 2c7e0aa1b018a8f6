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

// A result already written, as a summary row: a verdict file as it is, a
// movement index file scored again with the options' thresholds.
ScoreLine read_result_file(const std::string& path, const ScoreOptions& options);
