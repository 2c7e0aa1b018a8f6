#pragma once
// Decodes one stream of a file and hands out the frame displayed at any
// time, decoding forward where it can and seeking only where that is cheaper.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "media/av_handles.h"
#include "media/cluster_check.h"
#include "media/frame_dropping.h"
#include "media/packet_timeline.h"
#include "media/taint_book.h"
#include "system/error.h"

class FrameReader {
 public:
  // Opens the file; no stream is selected yet.
  int open(const std::string& filename);
  AVFormatContext* format() const { return fmt_.get(); }

  // The stream that holds the recording: the one FFmpeg ranks best,
  // passing over cover pictures and single stills; negative when none.
  int best_video_stream();

  // Opens the decoder of stream `index` and decodes its first frame, time 0
  // of the stream (unless the container says it starts clearly earlier).
  int select(int index);
  bool selected() const { return codec_ != nullptr; }
  // Seeking finds the frame shown at any time (the stream carries times).
  bool seeks_exactly() const { return selected() && !untimed_; }
  // Stream times (seconds) of the keyframes the file's index lists, in
  // order; none for a file without an index. Some formats (ASF) read their
  // index at the first seek: one is made to the start, and the next fetch
  // seeks where it wants.
  std::vector<double> keyframe_times();
  // The selected stream's decoder, as FFmpeg names it ("" before select).
  std::string decoder_name() const { return codec_ && codec_->codec ? codec_->codec->name : ""; }

  // Seconds from the first frame to the end of the last one, or to where
  // the header says the frames end when it promises more than the file holds.
  double length_seconds();
  // Whether the file was cut inside a frame (a transport stream that ends
  // inside one of its packets): its length is where the cut fell, not where
  // its recording ended.
  bool ends_cut() const;

  // Makes frame() the frame displayed at `ticks` (100 ns from the first
  // frame): the last frame shown at or before it, the first frame for
  // earlier times, the last frame for later ones.
  int seek_to(std::int64_t ticks);
  // Requests are expected every `step` ticks after the one being served
  // (0: unknown). Frames no request will show are then not decoded where
  // the decoder can drop them (frames nothing refers to); a frame dropped
  // that a request turns out to show is decoded again.
  void expect_steps(std::int64_t step) { drops_.expect_steps(step); }
  // Packets given to the decoder to drop, in this reader's life.
  std::uint64_t dropped() const { return drops_.count(); }
  // The decode-ahead job's entry: seek_to(ticks) where that only decodes
  // forward from the current frame; anything that would need a seek, a
  // reopen or going back is left undone (0) for the next seek_to.
  int step_forward_to(std::int64_t ticks);
  const AVFrame* frame() const { return cur_.frame.get(); }
  // Whether frame() is the last frame the stream holds: a request it does not
  // cover then lies past the end (a file cut short whose header promises more).
  bool at_last_frame() const { return input_ == Input::ended && cur_.held; }
  // Where frame() starts, in ticks from the first frame.
  std::int64_t shown_ticks() const;
  // Whether frame() is meant to be on show at `ticks`: before the end of its
  // own length (its packet's duration, or one frame of the stream's rate).
  // A frame the decoder gave nothing for (a damaged packet) leaves the one
  // before it on show past its length.
  bool covers(std::int64_t ticks) const;
  // Where frame() is meant to end, in ticks from the first frame.
  std::int64_t shown_end_ticks() const;
  // Whether the decoder said frame() is damaged or patched up from others
  // (concealment), or frames came out of time order on the way to it: it
  // may not be the picture the file meant for that time.
  bool shown_damaged() const;
  // Whether `ticks` falls in a gap of the stream's own timeline: packets
  // read in order jump over it, so the file holds no frame for it (a
  // camera's dropped frames, an AVI's empty chunks).
  bool in_gap(std::int64_t ticks) const;
  // Changes whenever frame() becomes another frame.
  std::uint64_t serial() const { return serial_; }

  // The last failure's code and reason.
  const Error& error() const { return error_; }

 private:
  int check_frame_sizes();
  int check_frame_count(int index);  // once a file: the verdict is kept
  int reopen();
  int decode_up_to(std::int64_t ticks, bool may_seek);
  int find_frame(std::int64_t ticks);
  // Whether the packet's frame may be dropped: no request shows it, and it
  // is not an H.264 reference picture (whose damage dropping would hide).
  bool unseen(const AVPacket* pkt) const;
  std::int64_t frame_length(const AVPacket* pkt) const;
  std::int64_t shown_end() const;  // in stream ticks from the first frame
  int restart_at(std::int64_t ticks, std::int64_t backoff);
  bool shown_by(std::int64_t pts, std::int64_t ticks) const;
  bool worth_seeking(std::int64_t ticks) const;
  int read_packet(AVPacket* pkt);
  int checked_packet(AVPacket* pkt);  // the next packet of the stream not found damaged
  int decode_next(AVFrame* out);
  int fetch_next();
  void promote();
  int decode_current_packet();
  std::int64_t stamp(std::int64_t pts);

  std::string filename_;
  std::string counted_;  // the file check_frame_count has read through
  Error count_failure_;  // and what it found
  Error error_;
  FormatPtr fmt_;
  CodecPtr codec_;
  PacketPtr pkt_;        // scratch for reading
  // The packet read after one that jumped forward, to tell a gap from a damaged time.
  PacketPtr peeked_;
  enum class Peek { none, held, ended } peek_ = Peek::none;
  bool in_order_ = false;  // no frame reordered: packets come in time order
  // The frame shown now and the one after it (read ahead to know when the
  // current one ends). Intra-only streams keep the packet and decode it
  // only when the frame is wanted.
  struct Slot {
    FramePtr frame;
    PacketPtr packet;      // intra-only streams
    std::int64_t pts = 0;
    bool held = false;     // the slot has a frame, or its packet
    bool decoded = false;  // `frame` is its picture
    bool tainted = false;  // predicted from a damaged frame
  };
  Slot cur_, next_;
  // Where reading the stream stands: reading packets; all read, the
  // decoder gives out its last frames; no frame left after the current one.
  enum class Input { reading, draining, ended };
  Input input_ = Input::reading;
  int index_ = -1;
  AVRational tb_{1, 1};
  std::int64_t frame_step_ = 0;    // one frame in stream ticks, for missing timestamps
  std::int64_t first_pts_ = 0;
  std::int64_t last_pts_ = AV_NOPTS_VALUE;
  bool intra_only_ = false;  // every frame a keyframe: skip decoding unneeded ones
  bool from_start_ = false;  // nothing skipped since the file's beginning
  // Seeking cannot place frames: they carry no times, or the AVI index
  // seeking goes by disagrees with the header (a damaged entry shifts every
  // frame after it). Frames are then found by decoding from the start.
  bool untimed_ = false;
  PacketTimeline timeline_;      // packets placed in time, and the timeline's gaps
  bool skips_show_ = false;      // bytes skipped between packets are damage the demuxer passed over
  ClusterCheck clusters_;        // Matroska: the clusters' checksums
  bool lost_packet_ = false;     // a packet of the stream was left out as damaged
  // Packets timed past this (the stream's end and a margin) are damaged.
  std::int64_t late_limit_ = AV_NOPTS_VALUE;
  bool length_doubtful_ = false;  // the container's lengths disagree: its packets tell how long it is
  // Before the first frame: the earliest time of a packet of the stream,
  // and whether one was lost or refused by the decoder (its frame is gone,
  // and time 0 is its time, not the first frame decoded).
  bool finding_first_ = false;
  std::int64_t earliest_packet_ = AV_NOPTS_VALUE;
  bool lost_before_first_ = false;
  bool pts_are_times_ = false;  // each frame's pts is its presentation time (MP4, Matroska)
  // Frames that came out not after the one before them, so far and as of
  // the last answer: one since then means the frame found may not be the
  // one of its time.
  long contradictions_ = 0, answered_contradictions_ = 0;
  bool times_contradict_ = false;
  int read_errors_ = 0;      // in a row: a damaged packet is skipped, endless ones end the stream
  bool need_key_ = false;    // after a seek: packets before the first keyframe are skipped
  int skipped_to_key_ = 0;
  std::uint64_t serial_ = 0;  // counts the frames made current
  DropBook drops_;  // frames no request shows (see expect_steps)
  TaintBook taints_;  // frames predicted from damaged ones
  void untaint();
};
