/*
 * Judges whether a frame's time span misses the requests, books the packets dropped, and gives
 * dropping up once output times prove unreliable.
 */
#include "media/frame_dropping.h"

bool DropBook::unseen(std::int64_t start, std::int64_t end) const {
  if (end <= target_) return true;
  if (start <= target_ || step_ <= 0) return false;
  // Rounded up: target 100, step 40, start 150 give 180, so a frame ending at 180 is unseen.
  const std::int64_t due = target_ + (start - target_ + step_ - 1) / step_ * step_;  // first request at or after start
  return due >= end;
}

void DropBook::dropped(std::int64_t pts, std::int64_t end) {
  dropped_.push_back({pts, end});
  dropped_any_ = true;
  ++count_;
}

void DropBook::note_output(const AVFrame* f) {
  const std::int64_t ts = f->best_effort_timestamp;
  if (on_ && (ts == AV_NOPTS_VALUE || (f->pts != AV_NOPTS_VALUE && f->pts != ts) ||
              (last_out_ != AV_NOPTS_VALUE && ts <= last_out_))) {
    on_ = false;
    // Stays set until forget(): one_shown() then returns true whatever the dropped frames' times.
    redo_ = redo_ || dropped_any_;
  }
  last_out_ = ts;
}
