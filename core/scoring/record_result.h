#pragma once
// What a recording of one circle came to, and its status in words: the
// values the engine fills, the files' records and the front ends read.
#include <string>
#include <vector>

#include "system/error.h"

// What the sample loop met.
struct SampleRun {
  int samples = 0;
  int unreadable = 0;            // not measured: this or the step before could not be fetched
  int past_last_frame = 0;       // not measured: after the frames the file holds
  int camera_dropped = 0;        // not measured only because the file holds no frame there (a camera dropped it)
  double last_frame_time = -1;   // video time of the last sample that had its frame
  double next_position = 0;      // where the loop stopped: a step after its last sample
  bool stopped = false;          // ended by the person (keep_going), not by the window or the video
};

// "stopped: N of M samples": a recording the person stopped.
std::string stopped_status(int samples, int full_samples);
// "ok" for every sample of a window of `full_samples`, "short: N of M
// samples" for fewer, "too long: ..." for more (a file of another window).
std::string length_status(int samples, int full_samples);
// "damaged: frames end at S s": a file whose frames end before its recording did.
std::string frames_end_status(double at);

// too_few_frames: fewer frames a second than samples (below 10 fps), so
// that samples would compare a frame with itself.
// no_scale: the relative movement found too little before the window to
// scale by (too few seconds of it, or a circle where the animal barely moved).
// stopped: by the person before the window's first sample; nothing is written.
enum class RecordOutcome { recorded, not_enough_video, empty_region, cannot_write, too_few_frames, no_scale, stopped };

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
  // The relative movement's: the circle's scale in moved pixels (0: the
  // index), and for no_scale the circle (from 1, with several) that had
  // none, or -1 when too little before the window could be measured.
  double scale = 0;
  int scale_samples = 0;  // measured samples before the window it was found from
  int unscaled_circle = 0;
  // The index's: its swimming before the window (swimming_of), -1 when not
  // taken (a skip under kLeastScaleSeconds, too little measured), and the
  // circle's Movement Threshold it is judged against.
  double swimming = -1;
  double movement_threshold = 0;
  // The index's swimming in the window itself (swimming_of its samples), -1
  // when not taken: where it clears the threshold the skip is not decoded.
  double window_swimming = -1;
  bool skip_taken = false;        // it did not: the skip's swimming was taken (`swimming`)
  bool swimming_stopped = false;  // stopped while the skip was taken for it, after a whole window
};

// From this share of the movement outside, the circle misses the animal.
// Circles placed by locate on generated swim tests gave at most 0.4 %, on
// the real one 0.1 %; circles cutting off a third of the range 5.0 % and more.
constexpr double kOutsideLimit = 0.03;
// The status of such a recording: "circle misses movement: N% outside".
std::string circle_misses_status(double outside);
// Whether `status` is one, as circle_misses_status writes it.
bool is_circle_misses_status(const std::string& status);

// Whether a circle's swimming in the window (-1: not taken) settles that its
// index is not diluted at `threshold`: it clears it by kWindowSwimmingMargin.
bool window_settles_dilution(double window_swimming, double threshold);
// Whether a circle's index cannot tell the animal's swimming from floating
// at `threshold`: its swimming in the window (-1: not taken) does not clear
// it by kWindowSwimmingMargin, and its swimming before the window (-1: not
// taken) reads under it.
bool dilutes_movement(double window_swimming, double swimming, double threshold);
// The status of such a recording: "circle dilutes movement: ...".
std::string dilutes_movement_status(double swimming, double threshold);
// A re-score above the window's swimming of a recording whose window
// cleared its own threshold: the swimming before the window was not taken.
std::string unjudged_dilution_status(double window_swimming, double threshold);

// The result's status in one word and its reason: "ok" only for a whole
// recording of its window's measured samples written in place; otherwise
// "damaged: ...", "short: ...", "write failed: ..." and so on.
std::string recording_status(const RecordResult& r);

