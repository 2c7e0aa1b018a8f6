#pragma once
// Frames predicted from a damaged one show its damage until a keyframe
// starts afresh. The book notes the packets given to the decoder while the
// stream is tainted (by their time, or position without one) and tells, as
// frames come out, which of them are damaged.
#include <cstdint>
#include <vector>

class TaintBook {
 public:
  // Room for the notes, taken once: nothing is allocated per frame.
  void reserve();
  // Forgets everything: decoding starts afresh (a seek, a reopen).
  void clear();
  // A damaged packet, one left out, or a frame the decoder patched up: the
  // packets sent from now on until a keyframe make damaged frames.
  void damage() { tainted_ = true; }
  // The packet of `key` is about to be sent; a keyframe ends the taint.
  void sending(std::int64_t key, bool keyframe);
  // It was sent, or the decoder refused it (damaging what follows).
  void sent(std::int64_t key, bool accepted);
  // A frame of `key` came out: whether it is damaged.
  bool came_out(std::int64_t key);

 private:
  bool tainted_ = false;
  std::vector<std::int64_t> tainted_packets_;
  // The keyframe that ended a taint, until it comes out: frames decoded
  // after it that come out before it are shown before it, and refer to the
  // frames before it too (an open group of pictures).
  std::int64_t awaited_key_ = kNone;
  std::vector<std::int64_t> leading_packets_;
  static constexpr std::int64_t kNone = INT64_MIN;
};
