#pragma once
// Where the packets of a stream read in order lie in its time: an AVI's
// packets placed by its index, and the gaps no packet covers (a camera's
// dropped frames) told apart from time lost to damaged data.
#include <cstdint>
#include <utility>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

class PacketTimeline {
 public:
  // A new file: a new timeline. The same file opened again keeps its gaps.
  void new_file() { gaps_.clear(); }
  // A stream selected: `index_places` for an AVI whose index can be
  // trusted; `skips_show` where bytes the demuxer passes over are damage.
  void start(bool index_places, bool skips_show);
  // Reading starts again elsewhere (a seek, a reopen): the gaps stay.
  void restart();

  // Where reading goes on before the next packet (a stream time, after a
  // grown chunk), or AV_NOPTS_VALUE; asked once.
  std::int64_t take_resume();
  // The demuxer failed on data, or a packet was left out as damaged.
  void trouble() { trouble_ = true; }
  // Any packet read: bytes skipped before it (`skips_show`) are trouble.
  void note_bytes(const AVPacket* pkt);
  // Gives an AVI packet of `st` the time of the index entry at its chunk;
  // false when it is damaged (left out: its frame is missing).
  bool place(AVStream* st, AVPacket* pkt);
  // A packet of the stream given on, `length` stream ticks long.
  void note_packet(const AVPacket* pkt, std::int64_t length);
  // Whether note_packet would take the time before `pkt` for a gap.
  bool jumps(const AVPacket* pkt) const;
  // Whether the stream time `pts` falls in a gap.
  bool in_gap(std::int64_t pts) const;

 private:
  // An AVI's index places each frame by its chunk's position; reading in
  // order counts chunks, so one lost or grown chunk moves every later frame.
  // Packets are placed by the index once one has been found where it says.
  bool index_places_ = false;
  bool index_confirmed_ = false;
  bool moved_ = false;    // the last packet was placed elsewhere than its count said
  bool trouble_ = false;  // data was lost since the last packet of the stream
  bool skips_show_ = false;
  std::int64_t last_byte_end_ = -1;  // where the last packet read ended in the file
  // A chunk whose size grew over the chunks after it: reading goes on at the
  // next frame the index lists, as a seek there would.
  std::int64_t resume_at_ = AV_NOPTS_VALUE;
  // Gaps (stream ticks: from, to); the end of the last packet, where the next should start.
  std::vector<std::pair<std::int64_t, std::int64_t>> gaps_;
  std::int64_t read_end_ = AV_NOPTS_VALUE;
};
