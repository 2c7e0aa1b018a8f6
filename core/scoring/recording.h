#pragma once
// Recording: one sample per step from 120 s after the position, for 240 s
// of record time, written to the movement index file and the immobility file.
#include <functional>
#include <limits>
#include <string>

#include "analysis/immobility_rule.h"
#include "scoring/result_file.h"
#include "media/media_source.h"

constexpr double kRecordSkip = 120.0;    // seconds of video skipped before sampling
constexpr double kRecordSpan = 240.0;    // seconds of record time
// Written for a sample whose movement could not be measured; re-scoring reads it as not still.
constexpr double kNotMeasured = std::numeric_limits<double>::quiet_NaN();

std::string movement_file_name(const std::string& video_name);    // name + "_MI.txt"
std::string immobility_file_name(const std::string& video_name);  // name + "_II.txt"

// Samples of a recording that nothing cuts short: 240 s of 0.1 s steps,
// counted as the loop sums them (the sum stays below 240 after 2400 steps).
constexpr int kFullRecordingSamples = 2401;

// "ok" for a recording of every sample, "short: N of 2401 samples" for fewer.
std::string length_status(int samples);

// The two files of one circle, and its rule. Both are written under
// temporary names; commit() puts them in place.
class RecordingFiles {
 public:
  RecordingFiles(double movement_threshold, double length_threshold) : rule_(movement_threshold, length_threshold) {}
  // Starts both files and writes their headers; false (with error()) when
  // either cannot be made, in which case neither is left behind.
  bool open(const std::string& movement_name, const std::string& immobility_name);
  // Writes the sample's line and scores it.
  void sample(int counter, double record_time, double video_time, double movement_index);
  // Writes the trailer; false when anything failed.
  bool finish();
  // Renames both into place; false when anything failed (nothing renamed).
  bool commit();
  int total() const { return rule_.total(); }
  int verdicts() const { return rule_.verdicts(); }
  const std::string& error() const;

 private:
  ImmobilityRule rule_;
  ResultFile movement_;
  ResultFile immobility_;
};

// What the sample loop met.
struct SampleRun {
  int samples = 0;
  int unreadable = 0;            // not measured: this or the step before could not be fetched
  int past_last_frame = 0;       // not measured: after the frames the file holds
  double last_frame_time = -1;   // video time of the last sample that had its frame
};

// Runs the sample loop: the priming fetch one step before the position,
// then while record time is below 240 s and the position below `length`,
// `keep_going`, fetch at the position, `on_sample`, and advance position
// and record time by `step` (both read afresh at every use, as running sums).
// A sample is `measured` when its frame and the one a step before were
// fetched; otherwise its movement index means nothing and is written nan.
SampleRun run_samples(MediaSource& m, double& position, const double& step, double length,
                      const std::function<bool()>& keep_going,
                      const std::function<void(int counter, double record_time, double position, bool measured)>&
                          on_sample);

enum class RecordOutcome { recorded, not_enough_video, empty_region, cannot_write };

struct RecordResult {
  RecordOutcome outcome = RecordOutcome::not_enough_video;
  SampleRun run;
  int total = 0;
  int bins = 0;
  std::string error;  // for cannot_write, or a failure while writing
};

// The result's status in one word and its reason: "ok" only for a whole
// recording of 2401 measured samples written in place; otherwise
// "damaged: ...", "short: ...", "write failed: ..." and so on.
std::string recording_status(const RecordResult& r);

struct RecordHooks {
  std::function<bool()> keep_going = [] { return true; };
  std::function<void(double position, double record_time, int total)> after_sample;
};

// Records the open video for one circle (the region of `m`) from `position`,
// writing "<video_name>_MI.txt" and "_II.txt" into `out_dir` (empty: the
// working directory). With less than 120 s of video ahead, a circle with
// no pixels in the frame, or files that cannot be made, nothing is
// recorded and the position is kept. Earlier files of those names stay
// as they were until the recording ends, stopped or not.
RecordResult record_video(MediaSource& m, double& position, const double& step, const std::string& video_name,
                          const std::string& out_dir, double movement_threshold, double length_threshold,
                          const RecordHooks& hooks);
