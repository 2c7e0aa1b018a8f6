/*
 * Samples an open video step by step, writing every sample's movement index to one file and every
 * bin's verdict to another. record_video checks the length and opens both files before it moves
 * the position; run_samples then fetches the frames and hands each sample to a callback that
 * writes and scores it. The position is the caller's own variable and moves during the loop, so
 * hooks can read it. Finishing comes last, as it writes the total and closes both files.
 */
#include "commands/recording.h"

#include <cstdio>

#include "analysis/number_format.h"

std::string movement_file_name(const std::string& video_name) { return video_name + "_MI.txt"; }
std::string immobility_file_name(const std::string& video_name) { return video_name + "_II.txt"; }

bool RecordingFiles::open(const std::string& movement_name, const std::string& immobility_name) {
  movement_name_ = movement_name;
  immobility_name_ = immobility_name;
  // When the first open fails the second is not tried, so the immobility file stays untouched.
  const bool ok = movement_.open_keeping(movement_name) && immobility_.open_keeping(immobility_name);
  if (!ok) {
    // Leave nothing behind that this attempt made.
    const bool made_movement = movement_.is_open() && movement_.created();
    // Asked before the closes, after which is_open() is false. created() alone is not enough: it
    // is also true when a missing file could not be made.
    const bool made_immobility = immobility_.is_open() && immobility_.created();
    movement_.close();
    immobility_.close();
    if (made_movement) std::remove(movement_name.c_str());
    if (made_immobility) std::remove(immobility_name.c_str());
    return false;
  }
  // Old results are dropped only now that both files are open.
  movement_.empty();
  immobility_.empty();
  movement_.line("Index\tRecordTime\tVideoTime\tMI");
  immobility_.line("Index\tIm.I");
  return movement_.ok() && immobility_.ok();
}

void RecordingFiles::sample(int counter, double record_time, double video_time, double movement_index) {
  movement_.line(std::to_string(counter) + '\t' + format_double(record_time) + '\t' + format_double(video_time) +
                 '\t' + format_double(movement_index));
  // The rule gives a verdict only on a sample that ends a bin; other samples add no line here.
  if (auto v = rule_.take(counter, movement_index))
    immobility_.line(std::to_string(v->number) + (v->immobile ? "\t1" : "\t0"));
}

bool RecordingFiles::finish() {
  immobility_.write("\r\nIm. Time\t" + std::to_string(rule_.total()) + "\r\n");
  const bool a = movement_.close();
  const bool b = immobility_.close();
  return a && b;
}

const std::string& RecordingFiles::error() const { return movement_.ok() ? immobility_.error() : movement_.error(); }

int run_samples(MediaSource& m, double& position, const double& step, double length,
                const std::function<bool()>& keep_going,
                const std::function<void(int, double, double)>& on_sample) {
  grab_frame(m, position - step);  // the previous frame of the first sample
  double record_time = 0.0;
  int counter = 0;
  if (!(length > position)) return 0;
  for (;;) {
    // Tested before the fetch: with a step of 0.5 s the last sample is at record time 239.5, the
    // 480th.
    if (!(record_time < kRecordSpan)) break;
    if (!keep_going()) break;
    grab_frame(m, position);
    on_sample(counter, record_time, position);
    position = position + step;
    counter = counter + 1;
    record_time = step + record_time;
    // Tested after the advance, so no frame is fetched at or past the length. The position is left
    // one step beyond the last sample.
    if (!(length > position)) break;
  }
  return counter;
}

RecordResult record_video(MediaSource& m, double& position, const double& step, const std::string& video_name,
                          const std::string& out_dir, double movement_threshold, double length_threshold,
                          const RecordHooks& hooks) {
  RecordResult result;
  const double length = m.length;
  // The comparison is strict: in a 300 s video, position 180 is refused, while 179 leaves 1 s to
  // sample.
  if (!m.detector || !(position + kRecordSkip < length)) return result;
  const std::string prefix = out_dir.empty() ? std::string() : out_dir + "/";
  RecordingFiles files(movement_threshold, length_threshold);
  if (!files.open(prefix + movement_file_name(video_name), prefix + immobility_file_name(video_name))) {
    result.outcome = RecordOutcome::cannot_write;
    result.error = files.error();
    return result;
  }
  position = position + kRecordSkip;
  result.outcome = RecordOutcome::recorded;
  result.samples = run_samples(m, position, step, length, hooks.keep_going,
                               [&](int counter, double record_time, double pos) {
                                 files.sample(counter, record_time, pos, m.movement_index);
                                 if (hooks.after_sample) hooks.after_sample(pos, record_time, files.total());
                               });
  result.total = files.total();
  result.bins = files.verdicts();
  // A write failure leaves the outcome as `recorded`, so callers must look at `error` too.
  if (!files.finish()) result.error = files.error();
  return result;
}
