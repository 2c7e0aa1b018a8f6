/*
 * Keeps one circle's recording in up to three files that are opened, written, finished and renamed
 * as a set. Each sample goes to the movement file as a line and to the verdict file for scoring.
 * The calls run open, sample for each step, finish, then commit or discard.
 */
#include "scoring/recording_files.h"

#include "analysis/number_format.h"
#include "scoring/result_names.h"

bool RecordingFiles::open(const std::string& base, bool with_run_record) {
  if (!movement_.open(movement_file_name(base)) || !immobility_.open(immobility_file_name(base)) ||
      (with_run_record && !run_.open(run_record_name(base)))) {
    discard();
    return false;
  }
  movement_.line("Index\tRecordTime\tVideoTime\tMI");
  return movement_.ok() && immobility_.error().ok();
}

void RecordingFiles::sample(int counter, double record_time, double video_time, double movement_index) {
  movement_.line(std::to_string(counter) + '\t' + format_double(record_time) + '\t' + format_double(video_time) +
                 '\t' + format_double(movement_index));
  immobility_.take(counter, movement_index);
}

bool RecordingFiles::finish(const std::string& run_record) {
  // Each finish is a statement of its own, so a failure in one does not skip the other.
  const bool b = immobility_.finish();
  const bool a = movement_.finish();
  if (!run_.is_open()) return a && b;
  run_.write(run_record);
  const bool c = run_.finish();
  return a && b && c;
}

bool RecordingFiles::commit() {
  // A failure kept from earlier writing is looked for before the first rename, while the earlier
  // results are still in place.
  if (!movement_.ok() || !immobility_.error().ok() || !run_.ok()) {
    discard();
    return false;
  }
  const bool a = movement_.commit();
  const bool b = immobility_.file().commit();
  const bool c = !run_.is_open() || run_.commit();
  return a && b && c;
}

void RecordingFiles::discard() {
  movement_.discard();
  immobility_.file().discard();
  run_.discard();
}

const Error& RecordingFiles::error() const {
  if (!movement_.ok()) return movement_.error();
  return immobility_.error().ok() ? run_.error() : immobility_.error();
}

