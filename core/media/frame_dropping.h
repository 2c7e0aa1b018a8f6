#pragma once
// The books of the frames a reader leaves undecoded: which packets no
// request will show (dropped where the decoder drops exactly the frames
// nothing refers to), and whether one dropped turns out to be shown after
// all, so that it is decoded again.
#include <cstdint>
#include <vector>

#include "media/av_handles.h"

class DropBook {
 public:
  DropBook() { dropped_.reserve(kMaxDropped); }
  // A new decoder: frames are dropped only where it drops `exactly` the
  // frames nothing refers to; nothing is dropped before a request.
  void start(bool exactly) {
    on_ = exactly;
    target_ = -1;
    forget();
  }
  bool on() const { return on_; }
  // Once given up, for good: a decoder opened again keeps it off.
  void keep_off_unless(bool was_on) { on_ = on_ && was_on; }
  // The request being decoded toward (ticks from the first frame).
  void aim(std::int64_t ticks) { target_ = ticks; }
  // Requests are expected every `step` ticks after the one being served (0: unknown).
  void expect_steps(std::int64_t step) { step_ = step; }
  // Whether a packet may be dropped at all (keyframes never are).
  bool may_drop(bool key) const { return on_ && target_ >= 0 && !key && dropped_.size() < kMaxDropped; }
  // Whether a frame shown from `start` to `end` (ticks, rounded so that a
  // frame in doubt is decoded) falls in no request's time: another frame
  // follows it before the request being served, or before the next one due.
  bool unseen(std::int64_t start, std::int64_t end) const;
  // A packet shown from stream time `pts` to `end` was given to the decoder to drop.
  void dropped(std::int64_t pts, std::int64_t end);
  // Dropping relies on frames' times being their packets' times, rising.
  // Where they are not, nothing more is dropped, and what was is decoded again.
  void note_output(const AVFrame* f);
  // Whether a frame dropped lies after `current_pts` and is shown by the
  // request (`shown_by(pts)`): it, not the current one, is the frame shown
  // then. A frame shown past its own length (a gap after it) turns
  // dropping off. The frames behind the request are forgotten.
  template <class ShownBy>
  bool one_shown(std::int64_t current_pts, const ShownBy& shown_by);
  // After a seek or a reopen: nothing dropped is pending.
  void forget() {
    dropped_.clear();
    dropped_any_ = redo_ = false;
    last_out_ = AV_NOPTS_VALUE;
  }
  // Packets given to the decoder to drop, in this reader's life.
  std::uint64_t count() const { return count_; }

 private:
  // Dropped frames kept track of at once; beyond this nothing more is dropped.
  static constexpr std::size_t kMaxDropped = 256;
  struct Dropped {
    std::int64_t pts, end;  // stream times: shown from, and until the next frame as its packet tells
  };
  bool on_ = false;
  std::int64_t target_ = -1;  // -1: none, drop nothing
  std::int64_t step_ = 0;
  std::vector<Dropped> dropped_;  // dropped frames not yet behind a request
  bool dropped_any_ = false;      // since the last restart
  std::uint64_t count_ = 0;
  bool redo_ = false;  // times went wrong after a drop: decode again
  std::int64_t last_out_ = AV_NOPTS_VALUE;
};

template <class ShownBy>
bool DropBook::one_shown(std::int64_t current_pts, const ShownBy& shown_by) {
  bool shown = redo_;
  for (const Dropped& d : dropped_)
    if (d.pts > current_pts && shown_by(d.pts)) {
      shown = true;
      if (shown_by(d.end)) on_ = false;
    }
  std::size_t kept = 0;
  for (const Dropped& d : dropped_)
    if (!shown_by(d.pts)) dropped_[kept++] = d;
  dropped_.resize(kept);
  return shown;
}
