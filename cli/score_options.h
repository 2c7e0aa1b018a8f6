#pragma once
// The command line of kavrel-score, read and checked before any work starts.
#include <optional>
#include <string>
#include <vector>

#include "analysis/protocol.h"
#include "analysis/region.h"
#include "scoring/recorded_run.h"

struct ScoreOptions {
  std::string command;  // record, locate, rescore, batch, calibrate, plot, summarize or noise
  std::vector<std::string> inputs;
  std::vector<Circle> circles;  // empty: the one of --x0 --y0 --r
  // Each --circle's own thresholds (X0,Y0,R,MOVEMENT,LENGTH), where given.
  std::vector<std::optional<Thresholds>> circle_thresholds;
  Circle circle;
  Protocol protocol;  // --start, --skip, --span and the thresholds
  ProtocolGiven given;  // what of the protocol the command line gives (the rest may come from a record)
  std::string out_dir;
  std::string table;  // record: the videos and their circles from a CSV table
  std::vector<std::string> manual;  // calibrate: people's scores, the first file's person chooses
  std::string confidence;  // calibrate: of rated-bins files, only bins of this confidence count
  std::string plots_dir;  // calibrate: where its plots go
  double noise_floor = 0;  // calibrate: the Movement Threshold an empty arena's noise needs (0: none given)
  bool raster = false;    // plot: one raster of every input
  bool bins = false;      // record, rescore, summarize: the table of bins in place of the summary
  std::string output;     // plot --raster: the SVG file (-o); report: the page
  std::string report;     // record, batch: the report of their results (--report)
  int animals = 1;  // locate: animals in each video, left to right
  int jobs = 0;  // 0: one per core
  int segments = 1;         // stretches of each video sampled at once
  bool decode_ahead = true; // a helper thread per video decoding the next frame
  bool help = false;
  // Set in a worker the program started for one video (Windows starts
  // workers so, with `kWorkerOption N` first): the video's number, -1 otherwise.
  int worker = -1;
};

// Fills `options`; on a bad command line returns false with the reason.
bool parse_options(int argc, char** argv, ScoreOptions& options, std::string& error);

// The usage text, with the defaults and ranges it names.
const std::string& score_usage();
