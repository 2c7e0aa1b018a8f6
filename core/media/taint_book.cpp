/*
 * Follows damage from packets to frames by key. For each packet `sending` comes before the decoder
 * gets it and `sent` after; `came_out` then looks the frame's key up in both lists and removes
 * what it finds.
 */
#include "media/taint_book.h"

#include <algorithm>

namespace {
// Packets of damaged frames' successors waiting to come out as frames.
constexpr std::size_t kMaxTainted = 4096;
}  // namespace

void TaintBook::reserve() {
  tainted_packets_.reserve(kMaxTainted);
  leading_packets_.reserve(kMaxTainted);
}

void TaintBook::clear() {
  tainted_ = false;
  tainted_packets_.clear();
  awaited_key_ = kNone;
  leading_packets_.clear();
}

void TaintBook::sending(std::int64_t key, bool keyframe) {
  if (keyframe) {
    if (tainted_) awaited_key_ = key, leading_packets_.clear();
    tainted_ = false;
  } else if (awaited_key_ != kNone && leading_packets_.size() < kMaxTainted) {
    leading_packets_.push_back(key);
  }
}

void TaintBook::sent(std::int64_t key, bool accepted) {
  // This also covers a refused keyframe: `sending` has just ended the taint, and it starts again
  // here.
  if (!accepted) tainted_ = true;
  else if (tainted_ && tainted_packets_.size() < kMaxTainted) tainted_packets_.push_back(key);
}

bool TaintBook::came_out(std::int64_t key) {
  const auto own = std::find(tainted_packets_.begin(), tainted_packets_.end(), key);
  bool damaged = own != tainted_packets_.end();
  if (damaged) tainted_packets_.erase(own);
  if (awaited_key_ != kNone) {
    const auto leading = std::find(leading_packets_.begin(), leading_packets_.end(), key);
    // With keyframe 100 awaited and 80 and 90 sent after it, 80 and 90 come out first and count as
    // damaged. Once 100 is out, the remaining notes are dropped.
    if (key == awaited_key_) {
      awaited_key_ = kNone;
      leading_packets_.clear();
    } else if (leading != leading_packets_.end()) {
      damaged = true;
      leading_packets_.erase(leading);
    }
  }
  return damaged;
}
