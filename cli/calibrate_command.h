#pragma once
#include "score_options.h"

// kavrel-score calibrate and plot; each returns the exit status.
int calibrate_command(const ScoreOptions& options);
int plot_command(const ScoreOptions& options);
