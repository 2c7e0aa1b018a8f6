/*
 * Turns the outcome of a recording into one line of status text. The first reason that applies
 * wins, so the order of the tests is their priority: outcomes that ended without a recording, then
 * failed or withheld writing, damaged video, dropped frames, doubts about the circle, and last the
 * plain length. The smaller functions word or decide single reasons, and one of them recognises a
 * finished text again.
 */
#include "scoring/record_result.h"

#include <cstdio>

#include "analysis/measure.h"
#include "analysis/number_format.h"

std::string length_status(int samples, int full_samples) {
  if (samples == full_samples) return "ok";
  if (samples > full_samples)
    return "too long: " + std::to_string(samples) + " samples for a window of " + std::to_string(full_samples);
  return "short: " + std::to_string(samples) + " of " + std::to_string(full_samples) + " samples";
}

std::string stopped_status(int samples, int full_samples) {
  return "stopped: " + std::to_string(samples) + " of " + std::to_string(full_samples) + " samples";
}

std::string frames_end_status(double at) {
  char why[64];
  std::snprintf(why, sizeof why, "damaged: frames end at %.1f s", at);
  return why;
}

std::string recording_status(const RecordResult& r) {
  char why[160];
  switch (r.outcome) {
    case RecordOutcome::not_enough_video:
      // A known cut explains the missing video better than "too short" would, so it is asked
      // first.
      if (r.cut_at >= 0) return frames_end_status(r.cut_at);
      return "too short: less than " + format_double(r.skip) + " s of video after the start";
    case RecordOutcome::empty_region:
      return (r.empty_circle > 0 ? "circle " + std::to_string(r.empty_circle) + ": " : std::string()) +
             "empty circle: no pixel of it lies in the frame";
    case RecordOutcome::cannot_write: return "cannot write " + r.write.message();
    case RecordOutcome::too_few_frames:
      // The least rate is one frame per sample: a step of 0.2 s needs 1 / 0.2 = 5 per second, so
      // 2.5 is reported as too few.
      std::snprintf(why, sizeof why, "too few frames: %.3g per second; a sample every %.3g s needs at least %.3g",
                    r.frame_rate, r.step, 1.0 / r.step);
      return why;
    case RecordOutcome::no_scale:
      // The causes go from general to particular: too little time before the window, then too few
      // samples measured in it, and only then an animal that hardly moved. A negative
      // `unscaled_circle` blames no circle, 0 the only one, and a positive number is named in the
      // text.
      if (r.skip < kLeastScaleSeconds)
        return "no scale: the relative movement needs at least " + format_double(kLeastScaleSeconds) +
               " s before the window to scale by, not " + format_double(r.skip);
      if (r.unscaled_circle < 0)
        return "no scale: only " + std::to_string(r.scale_samples) +
               " samples before the window could be measured to scale by";
      return (r.unscaled_circle > 0 ? "circle " + std::to_string(r.unscaled_circle) + ": " : std::string()) +
             "no scale: the animal barely moved before the window";
    case RecordOutcome::stopped: return "stopped before the first sample: nothing written";
    // Only this outcome goes on to the tests below; each of the others has returned its text.
    case RecordOutcome::recorded: break;
  }
  if (!r.write.ok()) return "write failed: " + r.write.message();
  const SampleRun& s = r.run;
  if (r.kept_earlier)
    return "not saved: " + std::to_string(s.samples) + " of " + std::to_string(r.full_samples) +
           " samples; the earlier results were kept";
  // A negative last frame time means no frame was reached, so there is no time to name.
  if (s.past_last_frame > 0) {
    if (s.last_frame_time < 0) return "damaged: frames end before the first sample";
    return frames_end_status(s.last_frame_time);
  }
  // A cut file is not a short recording: it was longer.
  if (r.cut_at >= 0 && s.samples < r.full_samples) return frames_end_status(r.cut_at);
  // Tested before dropped frames, so a run with both is reported as damaged.
  if (s.unreadable > 0) {
    std::snprintf(why, sizeof why, "damaged: %d of %d samples unreadable", s.unreadable, s.samples);
    return why;
  }
  if (s.camera_dropped > 0) {
    std::snprintf(why, sizeof why, "camera dropped frames: %d of %d samples have no frame of their own",
                  s.camera_dropped, s.samples);
    return why;
  }
  if (r.swimming_stopped) return stopped_status(s.samples, r.full_samples) + "; the swimming before the window not measured";
  // The two circle verdicts are given only for a full window; a run of another length falls
  // through to the length texts.
  if (s.samples == r.full_samples && r.outside >= kOutsideLimit) return circle_misses_status(r.outside);
  if (s.samples == r.full_samples && dilutes_movement(r.window_swimming, r.swimming, r.movement_threshold))
    return dilutes_movement_status(r.swimming, r.movement_threshold);
  // A stop that came once all samples were taken cost nothing, so such a run still ends as "ok".
  if (s.stopped && s.samples < r.full_samples) return stopped_status(s.samples, r.full_samples);
  return length_status(s.samples, r.full_samples);
}

std::string circle_misses_status(double outside) {
  char why[64];
  // `outside` is a fraction: 0.42 reads "42% outside".
  std::snprintf(why, sizeof why, "circle misses movement: %.0f%% outside", 100 * outside);
  return why;
}

bool window_settles_dilution(double window_swimming, double threshold) {
  // A negative value means the swimming in the window was not measured, which settles nothing.
  // Otherwise it must reach the threshold times the margin; exactly that much is enough.
  return window_swimming >= 0 && window_swimming >= kWindowSwimmingMargin * threshold;
}

bool dilutes_movement(double window_swimming, double swimming, double threshold) {
  // Swimming in the window that is clearly above the threshold overrules a low reading before it.
  // Unsettled, a reading of 0.8 against a threshold of 1.0 dilutes, while 1.0 itself does not, nor
  // does a negative, unmeasured one.
  return !window_settles_dilution(window_swimming, threshold) && swimming >= 0 && swimming < threshold;
}

std::string dilutes_movement_status(double swimming, double threshold) {
  char why[160];
  std::snprintf(why, sizeof why,
                "circle dilutes movement: the swimming before the window reads %.2f against a Movement Threshold of %s",
                swimming, format_double(threshold).c_str());
  return why;
}

std::string unjudged_dilution_status(double window_swimming, double threshold) {
  char why[200];
  std::snprintf(why, sizeof why,
                "dilution not judged: the swimming in the window reads %.2f against a Movement Threshold of %s "
                "and was not measured before the window",
                window_swimming, format_double(threshold).c_str());
  return why;
}

bool is_circle_misses_status(const std::string& status) {
  int percent = -1, end = -1;
  // sscanf returns 1 as soon as the number is read, even if the words after it differ; `end` is
  // set only when they matched too, and must be the text's full length. Writing the text anew and
  // comparing refuses other spellings of the number: "042%" parses as 42 but would be written
  // "42%". A change to the wording in circle_misses_status must be made in this pattern as well.
  return std::sscanf(status.c_str(), "circle misses movement: %3d%% outside%n", &percent, &end) == 1 &&
         end == static_cast<int>(status.size()) && percent >= 0 && percent <= 100 &&
         status == circle_misses_status(percent / 100.0);
}

