#pragma once
// Recording: one sample per step over the protocol's window (at the
// defaults from 120 s after the start, for 240 s of record time), written
// for each circle to its movement index file and its immobility file.
#include <functional>
#include <string>
#include <vector>

#include "analysis/circle_set.h"
#include "analysis/thresholds.h"
#include "media/media_source.h"
#include "scoring/record_result.h"
#include "scoring/recording_files.h"
#include "scoring/result_names.h"
#include "system/error.h"

struct Protocol;


// Samples of `m` taken every `step` s lie before this stream time: its end,
// or a little past it where the last frame is still a sample's own.
double sampling_end(const MediaSource& m, double step);

// The positions and record times of a recording's samples from `first`
// (both running sums of the step, as every loop takes them): while record
// time is within the protocol's span and the position before sampling_end;
// `next` a step after the last.
struct SampleTimes {
  std::vector<double> at, record_time;
  double next = 0;
};
SampleTimes sample_times(const MediaSource& m, double first, const Protocol& protocol);

// Runs the sample loop from `position` (the first sample's): the priming
// fetch one step before it, then while record time is within the
// protocol's span and the position before the video's end (a sample at the
// very end still counts), `keep_going`, fetch at the position,
// `on_sample`, and advance position and record time by the step (both as
// running sums). A sample is `measured` when its frame and the one a step
// before were fetched; otherwise its movement index means nothing and is
// written nan.
SampleRun run_samples(MediaSource& m, CircleSet& circles, double position, const Protocol& protocol,
                      const std::function<bool()>& keep_going,
                      const std::function<void(int counter, double record_time, double position, bool measured)>&
                          on_sample);

struct RecordHooks {
  std::function<bool()> keep_going = [] { return true; };
  // After each sample: the first circle's total so far.
  std::function<void(double position, double record_time, int total)> after_sample;
  // After each sample of the skipped stretch, taken first for the animal's
  // swimming there (a skip of kLeastScaleSeconds or more).
  std::function<void(double position)> before_window;
  // As the samples are taken, how many so far: after each one, or, with a
  // split video, from its stretches' threads one call at a time while they
  // run (after_sample then comes once all are taken).
  std::function<void(int samples)> taken;
  // Once every file is written, before any replaces the earlier ones, with
  // each circle's result as it will stand (its status known): false keeps
  // the earlier results (a stopped recording over a whole one).
  std::function<bool(const std::vector<RecordResult>& results)> keep_results;
  // The text of circle k's record of the run, for a result as it will
  // stand once in place; it is written and put in place with the result
  // files, all of a video's or none.
  std::function<std::string(std::size_t k, const RecordResult& result)> run_record;
};

// Records the open video `m` for each circle of `circles` (made for its
// frames, and measured there as it goes) over the protocol's window, scoring circle
// k with thresholds[k] (the last for any beyond; the protocol's when none
// are given), writing each circle's files to
// result_base(out_dir, video_name, k, circles). The window is split into
// `segments` stretches sampled at once, the first by `m`, each other by a
// source of its own opened on the same file, the samples then written in
// order, so the files are byte for byte those of one stretch (a stream
// whose frames seeking cannot place is sampled in one). With a skip of
// kLeastScaleSeconds or more, its samples are taken first, the same way,
// for the animal's swimming there (the relative movement's scale, the
// index's RecordResult::swimming). With less than the
// skip of video after the start, a circle with no pixels in the frame, or
// files that cannot be made, nothing is recorded. Earlier files of those
// names stay as they were until the recording ends, stopped or not, and
// none is replaced unless every circle's files are written.
std::vector<RecordResult> record_circles(MediaSource& m, CircleSet& circles, const Protocol& protocol,
                                         const std::vector<Thresholds>& thresholds, const std::string& video_name,
                                         const std::string& out_dir, const RecordHooks& hooks, int segments);

// The thresholds circle k is scored with: thresholds[k], the last for any
// beyond, the protocol's when none are given.
Thresholds thresholds_of(const Protocol& protocol, const std::vector<Thresholds>& thresholds, std::size_t k);
