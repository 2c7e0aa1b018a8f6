#include "media/frame_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "media/av_error.h"
#include "media/file_checks.h"
#include "media/frame_limit.h"
#include "system/platform.h"

extern "C" {
#include <libavutil/mathematics.h>
}


namespace {
constexpr AVRational kTicks{1, 10000000};
constexpr std::int64_t kSecond = 10000000;
// Forward jumps shorter than this are decoded through, never sought.
constexpr std::int64_t kShortJump = 2 * kSecond;
// Without a keyframe index, decode through jumps up to this.
constexpr std::int64_t kBlindJump = 10 * kSecond;
// A packet timed this far past the end its container gives the stream is damaged.
constexpr std::int64_t kLateMargin = kSecond;
constexpr int kReadErrorsInARow = 1000;
// A stream that marks no keyframes is decoded from wherever a seek lands.
constexpr int kKeySearchPackets = 1000;
constexpr std::int64_t kMaxFramePixels = std::int64_t{kMaxFrameSide} * kMaxFrameSide;

std::int64_t packet_key(const AVPacket* p) { return p->pts != AV_NOPTS_VALUE ? p->pts : p->pos; }
std::int64_t frame_key(const AVFrame* f) { return f->pts != AV_NOPTS_VALUE ? f->pts : f->pkt_pos; }

// Whether an H.264 packet's first slice is of a picture others refer to
// (its nal_ref_idc). Told to drop what nothing refers to, the decoder still
// decodes such a picture, but refuses its damage without a word: a stretch
// that drops it would not see what reading straight through sees.
bool h264_reference(const AVPacket* p, const AVCodecParameters* par) {
  const std::uint8_t* d = p->data;
  const int n = p->size;
  const bool length_prefixed = par->extradata_size > 4 && par->extradata[0] == 1;
  const int prefix = length_prefixed ? (par->extradata[4] & 3) + 1 : 0;
  for (int at = 0; d && at < n;) {
    int start = 0;
    if (length_prefixed) {
      if (at + prefix > n) return false;
      std::uint32_t length = 0;
      for (int k = 0; k < prefix; ++k) length = length << 8 | d[at + k];
      start = at + prefix;
      if (length == 0 || length > static_cast<std::uint32_t>(n - start)) return false;
      at = start + static_cast<int>(length);
    } else {
      while (at + 3 <= n && !(d[at] == 0 && d[at + 1] == 0 && d[at + 2] == 1)) ++at;
      if (at + 3 >= n) return false;
      start = at = at + 3;
    }
    const int type = d[start] & 0x1f;
    if (type >= 1 && type <= 5) return (d[start] >> 5 & 3) != 0;
  }
  return false;
}

// Decoders whose dropping of frames nothing refers to (AVDISCARD_NONREF)
// leaves every other frame as decoding all of them gives.
bool drops_exactly(AVCodecID id) {
  return id == AV_CODEC_ID_H264 || id == AV_CODEC_ID_HEVC || id == AV_CODEC_ID_MPEG4 ||
         id == AV_CODEC_ID_MPEG1VIDEO || id == AV_CODEC_ID_MPEG2VIDEO;
}
}  // namespace

int FrameReader::open(const std::string& filename) {
  platform::media_init();
  if (filename != filename_) timeline_.new_file();
  filename_ = filename;
  untimed_ = false;
  timeline_.restart();
  peek_ = Peek::none;
  fmt_.reset();
  codec_.reset();
  index_ = -1;
  // Only regular files: a FIFO or a device would never end.
  struct stat st;
  if (::stat(filename.c_str(), &st) != 0) return av_failure(error_, AVERROR(errno), "cannot open");
  if (S_ISDIR(st.st_mode)) return av_failure(error_, AVERROR(EISDIR), "cannot open");
  if (!S_ISREG(st.st_mode)) return av_failure(error_, AVERROR(EINVAL), "cannot open: not a regular file");
  AVFormatContext* raw = nullptr;
  // Containers that checksum their parts (Matroska's CRC-32 elements) then
  // refuse a damaged part instead of passing its damage on as frames.
  AVDictionary* options = nullptr;
  av_dict_set(&options, "err_detect", "crccheck", 0);
  int r = avformat_open_input(&raw, filename.c_str(), nullptr, &options);
  av_dict_free(&options);
  if (r < 0) return av_failure(error_, r, "cannot open");
  fmt_.reset(raw);
  // A header may claim any frame size: refuse the unreal ones before any
  // decoder allocates for them, here and while probing the streams.
  if (int r2 = check_frame_sizes(); r2 < 0) return r2;
  std::vector<AVDictionary*> limits(fmt_->nb_streams, nullptr);
  for (AVDictionary*& d : limits) av_dict_set_int(&d, "max_pixels", kMaxFramePixels, 0);
  r = avformat_find_stream_info(fmt_.get(), limits.data());
  for (AVDictionary*& d : limits) av_dict_free(&d);
  if (r < 0) return av_failure(error_, r, "cannot read stream information");
  if (int r2 = check_frame_sizes(); r2 < 0) return r2;
  if (!pkt_) {
    pkt_.reset(av_packet_alloc());
    cur_.packet.reset(av_packet_alloc());
    next_.packet.reset(av_packet_alloc());
    cur_.frame.reset(av_frame_alloc());
    next_.frame.reset(av_frame_alloc());
    peeked_.reset(av_packet_alloc());
    if (!pkt_ || !cur_.packet || !next_.packet || !cur_.frame || !next_.frame || !peeked_)
      return av_failure(error_, AVERROR(ENOMEM), "cannot allocate");
    taints_.reserve();
  }
  return 0;
}

int FrameReader::check_frame_count(int index) {
  if (counted_ == filename_) return count_failure_.ok() ? 0 : av_failure(error_, count_failure_.code(), count_failure_.message());
  counted_ = filename_;
  count_failure_ = Error();
  bool read_through = false;
  int r = check_avi_extra_frames(fmt_.get(), index, filename_, count_failure_);
  if (r == 0) r = check_avi_frame_count(fmt_.get(), index, filename_, pkt_.get(), read_through, count_failure_);
  if (read_through)
    if (int r2 = open(filename_); r2 < 0) return r2;
  return r < 0 ? av_failure(error_, count_failure_.code(), count_failure_.message()) : 0;
}

int FrameReader::check_frame_sizes() {
  const int r = ::check_frame_sizes(fmt_.get(), error_);
  if (r < 0) fmt_.reset();
  return r;
}

int FrameReader::best_video_stream() {
  if (!fmt_) return AVERROR_STREAM_NOT_FOUND;
  bool read_through = false;
  const int best = ::best_video_stream(fmt_.get(), pkt_.get(), read_through);
  if (read_through && open(filename_) < 0) return AVERROR_STREAM_NOT_FOUND;
  return best;
}

int FrameReader::select(int index) {
  codec_.reset();
  if (!fmt_ || index < 0 || index >= static_cast<int>(fmt_->nb_streams))
    return av_failure(error_, AVERROR_STREAM_NOT_FOUND, "no such stream");
  AVStream* st = fmt_->streams[index];
  if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
    return av_failure(error_, AVERROR_STREAM_NOT_FOUND, "not a video stream");
  if (int r = check_avi_frame_rate(fmt_.get(), st, filename_, error_); r < 0) return r;
  if (int r = check_mp4_time_scale(fmt_.get(), st, filename_, error_); r < 0) return r;
  if (int r = check_frame_count(index); r < 0) return r;
  st = fmt_->streams[index];  // the check may have opened the file again
  const AVCodec* dec = avcodec_find_decoder(st->codecpar->codec_id);
  if (!dec) return av_failure(error_, AVERROR_DECODER_NOT_FOUND, "no decoder for this video");
  CodecPtr ctx(avcodec_alloc_context3(dec));
  if (!ctx) return av_failure(error_, AVERROR(ENOMEM), "cannot allocate decoder");
  int r = avcodec_parameters_to_context(ctx.get(), st->codecpar);
  if (r < 0) return av_failure(error_, r, "bad codec parameters");
  const AVCodecDescriptor* desc = avcodec_descriptor_get(st->codecpar->codec_id);
  intra_only_ = desc && (desc->props & AV_CODEC_PROP_INTRA_ONLY);
  // One thread: with FFmpeg's frame threads a damaged H.264 frame came out
  // differently from run to run, and they gained no time on 2 cores (our
  // own decode-ahead thread and the stretches use the cores instead).
  ctx->thread_count = 1;
  ctx->pkt_timebase = st->time_base;
  // A frame the decoder finds damaged is lost, not patched up from whatever
  // it decoded before: that differs with where decoding started (a seek, a
  // stretch), and the same file must give the same samples.
  ctx->err_recognition |= AV_EF_EXPLODE;
  r = avcodec_open2(ctx.get(), dec, nullptr);
  if (r < 0) return av_failure(error_, r, "cannot open decoder");
  codec_ = std::move(ctx);
  index_ = index;
  untimed_ = avi_index_disagrees(fmt_.get(), st);
  length_doubtful_ = asf_length_doubtful(fmt_.get(), filename_);
  in_order_ = st->codecpar->video_delay == 0;
  // MP4 and Matroska give each frame its presentation time. FFmpeg's best
  // guess turns to decoding times for good once one time looks wrong: a
  // single damaged composition offset would shift every later frame.
  const std::string format = fmt_->iformat->name;
  pts_are_times_ = format.rfind("mov,", 0) == 0 || format.rfind("matroska", 0) == 0;
  skips_show_ = format.rfind("matroska", 0) == 0;
  if (skips_show_) {
    clusters_.open(filename_);
    if (const std::string header = clusters_.damaged_header(); !header.empty()) {
      codec_.reset();
      return av_failure(error_, AVERROR_INVALIDDATA, "the file's " + header + " fails its checksum: it is damaged");
    }
  }
  timeline_.start(!untimed_ && format == "avi" && avformat_index_get_entries_count(st) > 0, skips_show_);
  drops_.start(drops_exactly(dec->id));  // the first frame is time 0: never dropped
  tb_ = st->time_base;
  late_limit_ = AV_NOPTS_VALUE;  // until time 0 is known
  AVRational rate = av_guess_frame_rate(fmt_.get(), st, nullptr);
  if (rate.num <= 0 || rate.den <= 0) rate = AVRational{25, 1};
  frame_step_ = std::max<std::int64_t>(1, av_rescale_q(1, av_inv_q(rate), tb_));

  // Time 0 is the first frame decoded, unless the container says the
  // stream starts clearly before it: a first keyframe lost to damage must
  // not make the next one time 0 and every sample late.
  cur_.held = next_.held = cur_.decoded = false;
  untaint();
  input_ = Input::reading;
  read_errors_ = 0;
  need_key_ = false;
  last_pts_ = AV_NOPTS_VALUE;
  first_pts_ = 0;
  from_start_ = true;
  finding_first_ = true;
  earliest_packet_ = AV_NOPTS_VALUE;
  lost_before_first_ = false;
  r = fetch_next();
  finding_first_ = false;
  if (r < 0) {
    codec_.reset();
    return r == AVERROR_EOF ? av_failure(error_, AVERROR_INVALIDDATA, "no frame in the video stream") : r;
  }
  first_pts_ = next_.pts;
  // A first frame a little after the start is the decoder's delay (AVI
  // with B-frames stamps it a frame late); further on, frames were lost.
  const std::int64_t delay = frame_step_ * (2 + std::max(0, st->codecpar->video_delay));
  // An AVI's start field (a delay before its first frame) moves every time,
  // the index's too, but not FFmpeg's start: there the start is the
  // index's first frame.
  std::int64_t start = st->start_time;
  if (format == "avi" && avformat_index_get_entries_count(st) > 0)
    start = avformat_index_get_entry(st, 0)->timestamp;
  if (start != AV_NOPTS_VALUE && first_pts_ - start > delay) first_pts_ = start;
  // Frames lost before the first one decoded, however few: time 0 is the
  // earliest of their packets, as it was for the undamaged file.
  if (lost_before_first_ && earliest_packet_ != AV_NOPTS_VALUE && earliest_packet_ < first_pts_)
    first_pts_ = earliest_packet_;
  // The longest the container gives it: a stream's tables may lose
  // entries that the movie's length still covers.
  if (!length_doubtful_ && st->duration > 0 && st->duration != AV_NOPTS_VALUE &&
      fmt_->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE) {
    std::int64_t longest = st->duration;
    if (fmt_->duration > 0 && fmt_->duration != AV_NOPTS_VALUE)
      longest = std::max(longest, av_rescale_q(fmt_->duration, AVRational{1, AV_TIME_BASE}, tb_));
    late_limit_ = first_pts_ + longest + av_rescale_q(kLateMargin, kTicks, tb_);
  }
  promote();
  r = decode_current_packet();
  if (r < 0) {
    codec_.reset();
    return r;
  }
  return 0;
}

// A frame without a timestamp follows the one before it. Right after a
// seek there is none before it: its time is unknown (AV_NOPTS_VALUE).
std::int64_t FrameReader::stamp(std::int64_t pts) {
  if (pts == AV_NOPTS_VALUE) {
    if (last_pts_ != AV_NOPTS_VALUE)
      pts = last_pts_ + frame_step_;
    else if (from_start_)
      pts = 0, untimed_ = true;  // a stream without times: seeking cannot find frames
    else
      return AV_NOPTS_VALUE;
  }
  last_pts_ = pts;
  return pts;
}

bool FrameReader::shown_by(std::int64_t pts, std::int64_t ticks) const {
  return av_compare_ts(pts - first_pts_, tb_, ticks, kTicks) <= 0;
}

// In a stream whose frames are not reordered, a jump forward in time is a
// camera's gap only where the packet after it goes on from it: one that
// comes back before it shows the jump's time was damaged, and its packet
// is left out. Decided by the packet after, not by
// where reading started, so that every stretch decides alike.
int FrameReader::read_packet(AVPacket* pkt) {
  for (;;) {
    int r = 0;
    if (peek_ != Peek::none) {
      if (peek_ == Peek::ended) return peek_ = Peek::none, AVERROR_EOF;
      av_packet_unref(pkt);
      av_packet_move_ref(pkt, peeked_.get());
      peek_ = Peek::none;
    } else if ((r = checked_packet(pkt)) < 0) {
      return r;
    }
    if (in_order_ && timeline_.jumps(pkt)) {
      peek_ = checked_packet(peeked_.get()) < 0 ? Peek::ended : Peek::held;
      if (peek_ == Peek::held && peeked_->pts != AV_NOPTS_VALUE && peeked_->pts < pkt->pts) {
        timeline_.trouble();
        lost_packet_ = true;
        lost_before_first_ = lost_before_first_ || finding_first_;
        continue;
      }
    }
    timeline_.note_packet(pkt, frame_length(pkt));
    return 0;
  }
}

int FrameReader::checked_packet(AVPacket* pkt) {
  for (;;) {
    if (const std::int64_t resume = timeline_.take_resume(); resume != AV_NOPTS_VALUE)
      av_seek_frame(fmt_.get(), index_, resume, AVSEEK_FLAG_ANY);
    av_packet_unref(pkt);
    const unsigned complaints = demuxer_complaints();
    const int r = av_read_frame(fmt_.get(), pkt);
    // The demuxer passed over data it found damaged: the time before this
    // packet held frames of the file, not a camera's gap.
    if (demuxer_complaints() != complaints) timeline_.trouble();
    // A damaged or missing packet is not the end: the demuxer moves past
    // it. Only the end of the data, or errors without end, stop the stream.
    if (r == AVERROR_EOF || (r < 0 && ++read_errors_ > kReadErrorsInARow)) return AVERROR_EOF;
    if (r < 0) {
      timeline_.trouble();  // what the demuxer skipped was damaged, not a camera's gap
      continue;
    }
    read_errors_ = 0;
    timeline_.note_bytes(pkt);
    // The packet a cut ends inside holds part of a frame: the frames end before it.
    if ((pkt->flags & AV_PKT_FLAG_CORRUPT) && avio_feof(fmt_->pb)) return AVERROR_EOF;
    if (pkt->stream_index != index_) continue;
    // A time well past the stream's end, which its container says: the
    // packet's time is damaged (a frame of the file's, left out), not a
    // gap the camera made before it.
    if (late_limit_ != AV_NOPTS_VALUE && pkt->pts != AV_NOPTS_VALUE && pkt->pts > late_limit_) {
      timeline_.trouble();
      lost_packet_ = true;
      continue;
    }
    if (finding_first_ && pkt->pts != AV_NOPTS_VALUE &&
        (earliest_packet_ == AV_NOPTS_VALUE || pkt->pts < earliest_packet_))
      earliest_packet_ = pkt->pts;
    // A packet found damaged is left out: its frame is missing, and those
    // predicted from it are damaged.
    if (!timeline_.place(fmt_->streams[index_], pkt) || (skips_show_ && clusters_.damaged(pkt->pos))) {
      timeline_.trouble();
      lost_packet_ = true;
      lost_before_first_ = lost_before_first_ || finding_first_;
      continue;
    }
    // After a seek, decoding starts at a keyframe: what comes before it
    // refers to frames never decoded (streams without an index land anywhere).
    if (need_key_ && !(pkt->flags & AV_PKT_FLAG_KEY) && ++skipped_to_key_ < kKeySearchPackets) continue;
    need_key_ = false;
    return 0;
  }
}

bool FrameReader::in_gap(std::int64_t ticks) const {
  return timeline_.in_gap(first_pts_ + av_rescale_q(ticks, kTicks, tb_));
}

int FrameReader::decode_next(AVFrame* out) {
  for (;;) {
    int r = avcodec_receive_frame(codec_.get(), out);
    if (r == 0) {
      drops_.note_output(out);
      next_.tainted = taints_.came_out(frame_key(out));
      // A frame the decoder patched up is a damaged reference for those after it.
      if (!intra_only_ && (out->decode_error_flags != 0 || (out->flags & AV_FRAME_FLAG_CORRUPT))) taints_.damage();
      if (pts_are_times_ && out->pts != AV_NOPTS_VALUE) {
        // Frames come out in presentation order: one that does not follow
        // the one before shows that some frame here is not at its own time.
        if (last_pts_ != AV_NOPTS_VALUE && out->pts <= last_pts_) ++contradictions_;
        next_.pts = stamp(out->pts);
      } else {
        // A frame the decoder patched up may come without a best guess:
        // its packet's time still places it.
        next_.pts = stamp(out->best_effort_timestamp != AV_NOPTS_VALUE ? out->best_effort_timestamp : out->pts);
      }
      return 0;
    }
    if (r == AVERROR_EOF) return r;
    if (r != AVERROR(EAGAIN)) return av_failure(error_, r, "cannot decode");
    if (input_ != Input::reading) return AVERROR_EOF;
    const int read = read_packet(pkt_.get());
    if (lost_packet_) taints_.damage();
    lost_packet_ = false;
    if (read < 0) {
      input_ = Input::draining;
      avcodec_send_packet(codec_.get(), nullptr);  // the last frames come out only now
      continue;
    }
    const bool drop = unseen(pkt_.get());
    codec_->skip_frame = drop ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
    if (drop) drops_.dropped(pkt_->pts, pkt_->pts + frame_length(pkt_.get()));
    // A damaged packet loses its frame, not the stream; the frames that
    // refer to it, up to the next keyframe, are not the file's either.
    const std::int64_t key = packet_key(pkt_.get());
    taints_.sending(key, pkt_->flags & AV_PKT_FLAG_KEY);
    const bool sent = avcodec_send_packet(codec_.get(), pkt_.get()) >= 0;
    lost_before_first_ = lost_before_first_ || (finding_first_ && !sent);
    taints_.sent(key, sent);
  }
}

int FrameReader::fetch_next() {
  int r;
  if (intra_only_) {
    r = read_packet(next_.packet.get());
    if (r == 0) next_.pts = stamp(next_.packet->pts != AV_NOPTS_VALUE ? next_.packet->pts : next_.packet->dts);
  } else {
    r = decode_next(next_.frame.get());
  }
  if (r == 0) next_.held = true;
  return r;
}

void FrameReader::promote() {
  if (intra_only_) {
    std::swap(cur_.packet, next_.packet);
    cur_.decoded = false;
  } else {
    std::swap(cur_.frame, next_.frame);
    cur_.decoded = true;
  }
  cur_.tainted = next_.tainted;
  next_.tainted = false;
  cur_.pts = next_.pts;
  cur_.held = true;
  next_.held = false;
  ++serial_;
}

int FrameReader::decode_current_packet() {
  if (cur_.decoded) return 0;
  int r = avcodec_send_packet(codec_.get(), cur_.packet.get());
  if (r < 0) return av_failure(error_, r, "cannot decode");
  r = avcodec_receive_frame(codec_.get(), cur_.frame.get());
  if (r < 0) return av_failure(error_, r, "cannot decode");
  cur_.decoded = true;
  return 0;
}

int FrameReader::reopen() {
  const int index = index_;
  const bool drop = drops_.on();
  int r = open(filename_);
  if (r < 0) return r;
  r = select(index);
  drops_.keep_off_unless(drop);
  return r;
}

int FrameReader::restart_at(std::int64_t ticks, std::int64_t backoff) {
  const std::int64_t goal = ticks - backoff;
  if (goal <= 0 || untimed_) return reopen();
  const std::int64_t ts = first_pts_ + av_rescale_q(goal, kTicks, tb_);
  if (av_seek_frame(fmt_.get(), index_, ts, AVSEEK_FLAG_BACKWARD) < 0) return reopen();
  avcodec_flush_buffers(codec_.get());
  cur_.held = next_.held = cur_.decoded = false;
  untaint();
  input_ = Input::reading;
  read_errors_ = 0;
  need_key_ = true;
  skipped_to_key_ = 0;
  from_start_ = false;
  last_pts_ = AV_NOPTS_VALUE;
  timeline_.restart();
  peek_ = Peek::none;
  drops_.forget();
  return 0;
}

// Rounded so that a frame in doubt is decoded.
bool FrameReader::unseen(const AVPacket* pkt) const {
  if (pkt->pts == AV_NOPTS_VALUE || !drops_.may_drop(pkt->flags & AV_PKT_FLAG_KEY)) return false;
  const std::int64_t start = av_rescale_q_rnd(pkt->pts - first_pts_, tb_, kTicks, AV_ROUND_DOWN);
  const std::int64_t end = av_rescale_q_rnd(pkt->pts + frame_length(pkt) - first_pts_, tb_, kTicks, AV_ROUND_UP);
  if (!drops_.unseen(start, end)) return false;
  const AVCodecParameters* par = fmt_->streams[index_]->codecpar;
  return !(par->codec_id == AV_CODEC_ID_H264 && h264_reference(pkt, par));
}

std::int64_t FrameReader::frame_length(const AVPacket* pkt) const {
  return pkt->duration > 0 ? pkt->duration : frame_step_;
}

void FrameReader::untaint() {
  lost_packet_ = false;
  taints_.clear();
  cur_.tainted = next_.tainted = false;
}

bool FrameReader::worth_seeking(std::int64_t ticks) const {
  if (untimed_) return false;
  const std::int64_t ahead = next_.held ? next_.pts : cur_.pts;
  if (shown_by(ahead + av_rescale_q(kShortJump, kTicks, tb_), ticks) == false) return false;
  const AVStream* st = fmt_->streams[index_];
  const std::int64_t ts = first_pts_ + av_rescale_q(ticks, kTicks, tb_);
  const int i = av_index_search_timestamp(const_cast<AVStream*>(st), ts, AVSEEK_FLAG_BACKWARD);
  if (i >= 0) return avformat_index_get_entry(const_cast<AVStream*>(st), i)->timestamp > ahead;
  return shown_by(ahead + av_rescale_q(kBlindJump, kTicks, tb_), ticks);
}

std::vector<double> FrameReader::keyframe_times() {
  std::vector<double> times;
  if (!selected() || untimed_) return times;
  AVStream* st = fmt_->streams[index_];
  // Not to the very start: ASF takes that as a rewind without its index.
  if (avformat_index_get_entries_count(st) == 0 &&
      av_seek_frame(fmt_.get(), index_, first_pts_ + 1, AVSEEK_FLAG_BACKWARD) >= 0) {
    avcodec_flush_buffers(codec_.get());
    cur_.held = next_.held = cur_.decoded = false;  // the next seek_to starts over
    peek_ = Peek::none;
    untaint();
    input_ = Input::reading;
    drops_.forget();
  }
  const int n = avformat_index_get_entries_count(st);
  for (int i = 0; i < n; ++i) {
    const AVIndexEntry* e = avformat_index_get_entry(st, i);
    if (e && (e->flags & AVINDEX_KEYFRAME) && e->timestamp != AV_NOPTS_VALUE)
      times.push_back(static_cast<double>(e->timestamp - first_pts_) * av_q2d(tb_));
  }
  return times;
}

int FrameReader::seek_to(std::int64_t ticks) {
  if (!codec_) return av_failure(error_, AVERROR(EINVAL), "no video stream selected");
  ticks = std::max<std::int64_t>(ticks, 0);
  drops_.aim(ticks);
  int r = find_frame(ticks);
  // Again until no frame dropped is the one shown: a second time drops
  // only frames another one follows before `ticks`, a third nothing.
  while (r >= 0 && drops_.one_shown(cur_.pts, [&](std::int64_t pts) { return shown_by(pts, ticks); })) {
    if ((r = restart_at(ticks, 0)) < 0) return r;
    r = decode_up_to(ticks, true);
  }
  // Frames decoded ahead since the last answer count for this one.
  times_contradict_ = contradictions_ != answered_contradictions_;
  answered_contradictions_ = contradictions_;
  return r;
}

int FrameReader::find_frame(std::int64_t ticks) {
  if (cur_.held && shown_by(cur_.pts, ticks) && ((next_.held && !shown_by(next_.pts, ticks)) || (input_ == Input::ended)))
    return decode_current_packet();

  if (!cur_.held || !shown_by(cur_.pts, ticks) || worth_seeking(ticks)) {
    int r = restart_at(ticks, 0);
    if (r < 0) return r;
  }
  return decode_up_to(ticks, true);
}

int FrameReader::step_forward_to(std::int64_t ticks) {
  if (!codec_ || !cur_.held) return 0;
  ticks = std::max<std::int64_t>(ticks, 0);
  drops_.aim(ticks);  // what it drops wrongly, the next seek_to decodes again
  if (!shown_by(cur_.pts, ticks)) return 0;  // behind: left to seek_to
  if ((next_.held && !shown_by(next_.pts, ticks)) || (input_ == Input::ended)) return decode_current_packet();
  if (worth_seeking(ticks)) return 0;  // a seek: left to seek_to
  return decode_up_to(ticks, false);
}

int FrameReader::decode_up_to(std::int64_t ticks, bool may_seek) {
  std::int64_t backoff = 0;
  // Seek again further before the wanted time, twice as far each time.
  auto back_off = [&] {
    backoff = std::max<std::int64_t>(2 * backoff, kSecond);
    return restart_at(ticks, backoff);
  };
  for (;;) {
    if (!next_.held) {
      int r = fetch_next();
      if (r == AVERROR_EOF) {
        // Landed too near the end to decode anything: go back further.
        if (!cur_.held && !from_start_) {
          if (!may_seek) return 0;
          if (int r2 = back_off(); r2 < 0) return r2;
          continue;
        }
        input_ = Input::ended;
        break;
      }
      if (r < 0) return r;
    }
    if (next_.pts == AV_NOPTS_VALUE) {
      // Landed where frames carry no time: go back until they do, or to the start.
      if (!may_seek) return 0;  // seek_to sees the same frame and goes back
      next_.held = false;
      if (int r = back_off(); r < 0) return r;
      continue;
    }
    if (shown_by(next_.pts, ticks)) {
      promote();
      continue;
    }
    if (cur_.held) break;
    // The seek landed after the wanted time: go back further.
    if (from_start_) {
      promote();  // nothing lies before the first frame
      break;
    }
    if (!may_seek) return 0;
    if (int r = back_off(); r < 0) return r;
  }
  if (!cur_.held) return av_failure(error_, AVERROR_INVALIDDATA, "no frame at this time");
  return decode_current_packet();
}

std::int64_t FrameReader::shown_ticks() const {
  return cur_.held ? av_rescale_q(cur_.pts - first_pts_, tb_, kTicks) : -1;
}

std::int64_t FrameReader::shown_end() const {
  std::int64_t length = 0;
  if (intra_only_ && cur_.packet) length = cur_.packet->duration;
  else if (!intra_only_ && cur_.frame) length = cur_.frame->pkt_duration;
  if (length <= 0) length = frame_step_;
  return cur_.pts + length - first_pts_;
}

std::int64_t FrameReader::shown_end_ticks() const { return cur_.held ? av_rescale_q(shown_end(), tb_, kTicks) : -1; }

bool FrameReader::shown_damaged() const {
  const AVFrame* f = cur_.frame.get();
  if (cur_.held && times_contradict_) return true;
  return cur_.held && cur_.decoded && f &&
         (cur_.tainted || f->decode_error_flags != 0 || (f->flags & AV_FRAME_FLAG_CORRUPT) != 0);
}

bool FrameReader::covers(std::int64_t ticks) const {
  // A request at a frame's very start is that frame's, not the one before;
  // one before the first frame (lost to damage) is no frame's.
  return cur_.held && av_compare_ts(shown_end(), tb_, ticks, kTicks) > 0 &&
         av_compare_ts(cur_.pts - first_pts_, tb_, std::max<std::int64_t>(ticks, 0), kTicks) <= 0;
}

bool FrameReader::ends_cut() const { return fmt_ && ends_inside_a_packet(fmt_.get()); }

double FrameReader::length_seconds() {
  if (!fmt_ || index_ < 0) return 0.0;
  const AVStream* st = fmt_->streams[index_];
  double length = 0.0;
  if (length_doubtful_)
    ;  // the headers' own lengths disagree: the packets say
  else if (st->duration > 0 && st->duration != AV_NOPTS_VALUE)
    length = st->duration * av_q2d(st->time_base);
  else if (fmt_->duration > 0 && fmt_->duration != AV_NOPTS_VALUE)
    length = fmt_->duration / static_cast<double>(AV_TIME_BASE);
  if (length > 0) {
    // A header that promises more frames than the file holds (an AVI cut
    // short loses its index, and its length is then guessed from what is
    // left): the promise is the length, so that what is missing is found
    // missing (damaged), not taken for a shorter video.
    const AVRational rate = av_guess_frame_rate(fmt_.get(), const_cast<AVStream*>(st), nullptr);
    double promised = st->nb_frames > 0 && rate.num > 0 && rate.den > 0 ? st->nb_frames / av_q2d(rate) : 0.0;
    // An MP4's movie header says how long the movie is, apart from the
    // sample tables the streams are timed by: a table that lost entries
    // leaves every stream shorter than the movie.
    if (std::strncmp(fmt_->iformat->name, "mov,", 4) == 0 && fmt_->duration > 0) {
      double longest = 0.0;
      for (unsigned i = 0; i < fmt_->nb_streams; ++i) {
        const AVStream* s = fmt_->streams[i];
        if (s->duration > 0) longest = std::max(longest, s->duration * av_q2d(s->time_base));
      }
      const double movie = fmt_->duration / static_cast<double>(AV_TIME_BASE);
      if (movie > longest + 1.0 && movie > longest * 1.01) promised = std::max(promised, movie);
    }
    return promised > length + 1.0 && promised > length * 1.01 ? promised : length;
  }
  // The container does not say: the end of the last frame. Packets
  // without times follow the one before.
  std::int64_t end = first_pts_, next = first_pts_;
  AVPacket* pkt = pkt_.get();
  while (read_packet(pkt) == 0) {
    std::int64_t pts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
    if (pts == AV_NOPTS_VALUE) pts = next;
    next = pts + (pkt->duration > 0 ? pkt->duration : frame_step_);
    end = std::max(end, next);
  }
  av_packet_unref(pkt);
  reopen();
  return (end - first_pts_) * av_q2d(tb_);
}
