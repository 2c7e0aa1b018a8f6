#pragma once
// The sub-commands of kavrel-score; each returns the exit status.
#include "score_options.h"

int record_command(const ScoreOptions& options);
int rescore_command(const ScoreOptions& options);
int batch_command(const ScoreOptions& options);
int calibrate_command(const ScoreOptions& options);
int plot_command(const ScoreOptions& options);
int summarize_command(const ScoreOptions& options);
