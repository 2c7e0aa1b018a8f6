#include "scoring/recording.h"

#include <cstdio>

#include "analysis/number_format.h"

std::string movement_file_name(const std::string& video_name) { return video_name + "_MI.txt"; }
std::string immobility_file_name(const std::string& video_name) { return video_name + "_II.txt"; }

bool RecordingFiles::open(const std::string& movement_name, const std::string& immobility_name) {
  if (!movement_.open(movement_name) || !immobility_.open(immobility_name)) {
    movement_.discard();
    immobility_.discard();
    return false;
  }
  movement_.line("Index\tRecordTime\tVideoTime\tMI");
  immobility_.line("Index\tIm.I");
  return movement_.ok() && immobility_.ok();
}

void RecordingFiles::sample(int counter, double record_time, double video_time, double movement_index) {
  movement_.line(std::to_string(counter) + '\t' + format_double(record_time) + '\t' + format_double(video_time) +
                 '\t' + format_double(movement_index));
  if (auto v = rule_.take(counter, movement_index))
    immobility_.line(std::to_string(v->number) + (v->immobile ? "\t1" : "\t0"));
}

bool RecordingFiles::finish() {
  immobility_.write("\r\nIm. Time\t" + std::to_string(rule_.total()) + "\r\n");
  const bool a = movement_.finish();
  const bool b = immobility_.finish();
  return a && b;
}

bool RecordingFiles::commit() {
  if (!movement_.ok() || !immobility_.ok()) {
    movement_.discard();
    immobility_.discard();
    return false;
  }
  const bool a = movement_.commit();
  const bool b = immobility_.commit();
  return a && b;
}

const std::string& RecordingFiles::error() const { return movement_.ok() ? immobility_.error() : movement_.error(); }

SampleRun run_samples(MediaSource& m, double& position, const double& step, double length,
                      const std::function<bool()>& keep_going,
                      const std::function<void(int, double, double, bool)>& on_sample) {
  SampleRun run;
  // The previous frame of the first sample.
  bool previous_fetched = grab_frame(m, position - step) == Grab::ok;
  double record_time = 0.0;
  int counter = 0;
  if (!(length > position)) return run;
  for (;;) {
    if (!(record_time < kRecordSpan)) break;
    if (!keep_going()) break;
    const Grab got = grab_frame(m, position);
    const bool measured = got == Grab::ok && previous_fetched;
    if (got == Grab::past_last_frame)
      ++run.past_last_frame;
    else if (!measured)
      ++run.unreadable;
    if (got == Grab::ok) run.last_frame_time = position;
    previous_fetched = got == Grab::ok;
    on_sample(counter, record_time, position, measured);
    position = position + step;
    counter = counter + 1;
    record_time = step + record_time;
    if (!(length > position)) break;
  }
  run.samples = counter;
  return run;
}

std::string length_status(int samples) {
  if (samples >= kFullRecordingSamples) return "ok";
  return "short: " + std::to_string(samples) + " of " + std::to_string(kFullRecordingSamples) + " samples";
}

std::string recording_status(const RecordResult& r) {
  char why[160];
  switch (r.outcome) {
    case RecordOutcome::not_enough_video: return "too short: less than 120 s of video after the start";
    case RecordOutcome::empty_region: return "empty circle: no pixel of it lies in the frame";
    case RecordOutcome::cannot_write: return "cannot write " + r.error;
    case RecordOutcome::recorded: break;
  }
  if (!r.error.empty()) return "write failed: " + r.error;
  const SampleRun& s = r.run;
  if (s.past_last_frame > 0) {
    if (s.last_frame_time < 0) return "damaged: frames end before the first sample";
    std::snprintf(why, sizeof why, "damaged: frames end at %.1f s", s.last_frame_time);
    return why;
  }
  if (s.unreadable > 0) {
    std::snprintf(why, sizeof why, "damaged: %d of %d samples unreadable", s.unreadable, s.samples);
    return why;
  }
  return length_status(s.samples);
}

RecordResult record_video(MediaSource& m, double& position, const double& step, const std::string& video_name,
                          const std::string& out_dir, double movement_threshold, double length_threshold,
                          const RecordHooks& hooks) {
  RecordResult result;
  const double length = m.length;
  if (!m.detector || !(position + kRecordSkip < length)) return result;
  if (m.region_count <= 0) {
    result.outcome = RecordOutcome::empty_region;
    return result;
  }
  const std::string prefix = out_dir.empty() ? std::string() : out_dir + "/";
  RecordingFiles files(movement_threshold, length_threshold);
  if (!files.open(prefix + movement_file_name(video_name), prefix + immobility_file_name(video_name))) {
    result.outcome = RecordOutcome::cannot_write;
    result.error = files.error();
    return result;
  }
  position = position + kRecordSkip;
  result.outcome = RecordOutcome::recorded;
  result.run = run_samples(m, position, step, length, hooks.keep_going,
                           [&](int counter, double record_time, double pos, bool measured) {
                             files.sample(counter, record_time, pos, measured ? m.movement_index : kNotMeasured);
                             if (hooks.after_sample) hooks.after_sample(pos, record_time, files.total());
                           });
  result.total = files.total();
  result.bins = files.verdicts();
  if (!files.finish() || !files.commit()) result.error = files.error();
  return result;
}
