#pragma once
// Recording: one sample per step from 120 s after the position, for 240 s
// of record time, written to the movement index file and the immobility file.
#include <functional>
#include <string>

#include "analysis/immobility_rule.h"
#include "commands/result_file.h"
#include "media/media_source.h"

constexpr double kRecordSkip = 120.0;    // seconds of video skipped before sampling
constexpr double kRecordSpan = 240.0;    // seconds of record time

std::string movement_file_name(const std::string& video_name);    // name + "_MI.txt"
std::string immobility_file_name(const std::string& video_name);  // name + "_II.txt"

// The two files of one circle, and its rule.
class RecordingFiles {
 public:
  RecordingFiles(double movement_threshold, double length_threshold) : rule_(movement_threshold, length_threshold) {}
  // Creates both files and writes their headers; false (with error()) when
  // either cannot be created, in which case neither is left behind.
  bool open(const std::string& movement_name, const std::string& immobility_name);
  // Writes the sample's line and scores it.
  void sample(int counter, double record_time, double video_time, double movement_index);
  // Writes the trailer and closes both; false when anything failed.
  bool finish();
  int total() const { return rule_.total(); }
  int verdicts() const { return rule_.verdicts(); }
  const std::string& error() const;

 private:
  ImmobilityRule rule_;
  ResultFile movement_;
  ResultFile immobility_;
  std::string movement_name_, immobility_name_;
};

// Runs the sample loop: the priming fetch one step before the position,
// then while record time is below 240 s and the position below `length`,
// `keep_going`, fetch at the position, `on_sample`, and advance position
// and record time by `step` (both read afresh at every use, as running sums).
// Returns the number of samples taken.
int run_samples(MediaSource& m, double& position, const double& step, double length,
                const std::function<bool()>& keep_going,
                const std::function<void(int counter, double record_time, double position)>& on_sample);

enum class RecordOutcome { recorded, not_enough_video, cannot_write };

struct RecordResult {
  RecordOutcome outcome = RecordOutcome::not_enough_video;
  int samples = 0;
  int total = 0;
  int bins = 0;
  std::string error;  // for cannot_write, or a failure while writing
};

struct RecordHooks {
  std::function<bool()> keep_going = [] { return true; };
  std::function<void(double position, double record_time, int total)> after_sample;
};

// Records the open video for one circle (the region of `m`) from `position`,
// writing "<video_name>_MI.txt" and "_II.txt" into `out_dir` (empty: the
// working directory). With less than 120 s of video ahead, or when the
// files cannot be created, nothing is recorded and the position is kept.
RecordResult record_video(MediaSource& m, double& position, const double& step, const std::string& video_name,
                          const std::string& out_dir, double movement_threshold, double length_threshold,
                          const RecordHooks& hooks);
