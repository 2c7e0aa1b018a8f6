#pragma once
// Recording: one sample per step over the protocol's window (at the
// defaults from 120 s after the start, for 240 s of record time), written
// for each circle to its movement index file and its immobility file.
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "analysis/circle_set.h"
#include "analysis/protocol.h"
#include "media/media_source.h"
#include "scoring/result_file.h"
#include "scoring/verdict_file.h"
#include "scoring/result_names.h"
#include "system/error.h"

// Written for a sample whose movement could not be measured; re-scoring reads it as not still.
constexpr double kNotMeasured = std::numeric_limits<double>::quiet_NaN();


// "ok" for every sample of a window of `full_samples`, "short: N of M
// samples" for fewer, "too long: ..." for more (a file of another window).
std::string length_status(int samples, int full_samples);
// "damaged: frames end at S s": a file whose frames end before its recording did.
std::string frames_end_status(double at);

// The files of one circle (its movement index, its verdicts and the record
// of its run), and its rule. All are written under temporary names;
// commit() puts them in place.
class RecordingFiles {
 public:
  explicit RecordingFiles(const Protocol& protocol) : immobility_(VerdictFormat::recording, protocol) {}
  // Starts the files (the record of the run only `with_run_record`) and
  // writes their headers; false (with error()) when any cannot be made, in
  // which case none is left behind.
  bool open(const std::string& base, bool with_run_record);
  // Writes the sample's line and scores it.
  void sample(int counter, double record_time, double video_time, double movement_index);
  // Writes the trailer and `run_record` (the record of the run's text);
  // false when anything failed.
  bool finish(const std::string& run_record);
  // Renames all into place; false when anything failed (nothing renamed).
  bool commit();
  // Removes the temporary files; earlier results stay.
  void discard();
  int total() const { return immobility_.total(); }
  const std::vector<bool>& measured_bins() const { return immobility_.measured_bins(); }
  int verdicts() const { return immobility_.verdicts(); }
  const std::vector<bool>& immobile_bins() const { return immobility_.immobile_bins(); }
  const Error& error() const;

 private:
  ResultFile movement_;
  VerdictFile immobility_;
  ResultFile run_;
};

// What the sample loop met.
struct SampleRun {
  int samples = 0;
  int unreadable = 0;            // not measured: this or the step before could not be fetched
  int past_last_frame = 0;       // not measured: after the frames the file holds
  int camera_dropped = 0;        // not measured only because the file holds no frame there (a camera dropped it)
  double last_frame_time = -1;   // video time of the last sample that had its frame
  double next_position = 0;      // where the loop stopped: a step after its last sample
};

// Samples of `m` taken every `step` s lie before this stream time: its end,
// or a little past it where the last frame is still a sample's own.
double sampling_end(const MediaSource& m, double step);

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

// too_few_frames: fewer frames a second than samples (below 10 fps), so
// that samples would compare a frame with itself.
enum class RecordOutcome { recorded, not_enough_video, empty_region, cannot_write, too_few_frames };

// One circle's result.
struct RecordResult {
  RecordOutcome outcome = RecordOutcome::not_enough_video;
  SampleRun run;
  int total = 0;
  int bins = 0;
  Error write;  // for cannot_write, or a failure while writing
  int empty_circle = 0;  // empty_region with several circles: the one (from 1) with no pixel
  int full_samples = 0;  // of a whole recording of its window
  double skip = 0;       // the window's, for the message
  std::vector<bool> immobile_bins;           // the verdicts, bin by bin
  std::vector<bool> measured_bins;           // bin by bin, whether it held a measured sample
  bool kept_earlier = false;  // not put in place: RecordHooks::keep_results chose the earlier results
  double frame_rate = 0;      // the video's, for too_few_frames
  double step = 0;            // seconds between samples, for too_few_frames
  // Of the pixels that moved in the circle or in a ring just outside it
  // (every kCheckEvery-th measured sample), the ring's share; negative when
  // too few moved to tell.
  double outside = -1;
  double cut_at = -1;  // the file was cut inside a frame: where its frames end; -1: it was not
};

// From this share of the movement outside, the circle misses the animal.
// Circles placed by locate on generated swim tests gave at most 0.4 %, on
// the real one 0.1 %; circles cutting off a third of the range 5.0 % and more.
constexpr double kOutsideLimit = 0.03;
// The status of such a recording: "circle misses movement: N% outside".
std::string circle_misses_status(double outside);
// Whether `status` is one, as circle_misses_status writes it.
bool is_circle_misses_status(const std::string& status);

// The result's status in one word and its reason: "ok" only for a whole
// recording of its window's measured samples written in place; otherwise
// "damaged: ...", "short: ...", "write failed: ..." and so on.
std::string recording_status(const RecordResult& r);

struct RecordHooks {
  std::function<bool()> keep_going = [] { return true; };
  // After each sample: the first circle's total so far.
  std::function<void(double position, double record_time, int total)> after_sample;
  // As the samples are taken, how many so far: after each one, or, with a
  // split video, from its stretches' threads one call at a time while they
  // run (after_sample then comes once all are taken).
  std::function<void(int samples)> taken;
  // Once every file is written, before any replaces the earlier ones: false
  // keeps the earlier results (a stopped recording over a whole one).
  std::function<bool(const SampleRun& run)> keep_results;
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
// whose frames seeking cannot place is sampled in one). With less than the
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
