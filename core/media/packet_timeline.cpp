#include "media/packet_timeline.h"

#include <algorithm>

void PacketTimeline::start(bool index_places, bool skips_show) {
  index_places_ = index_places;
  skips_show_ = skips_show;
  index_confirmed_ = false;
  restart();
}

void PacketTimeline::restart() {
  moved_ = trouble_ = false;
  last_byte_end_ = -1;
  resume_at_ = read_end_ = AV_NOPTS_VALUE;
}

std::int64_t PacketTimeline::take_resume() { return std::exchange(resume_at_, AV_NOPTS_VALUE); }

// A Matroska demuxer that meets damaged data looks for the next cluster and
// goes on quietly from there: the bytes between one packet and the next
// (of any stream) then hold more than the next block's and cluster's headers.
void PacketTimeline::note_bytes(const AVPacket* pkt) {
  constexpr std::int64_t kHeaders = 256;
  if (!skips_show_ || pkt->pos < 0) return;
  if (last_byte_end_ >= 0 && pkt->pos > last_byte_end_ + kHeaders) trouble_ = true;
  last_byte_end_ = pkt->pos + pkt->size;
}

// The demuxer counts the chunks it reads, so after a chunk lost to damage
// (or one whose size grew over the next ones) its times run early. A packet
// where the index puts no frame, or smaller than the index says, is
// damaged. One larger keeps the index's bytes, and reading goes on at the
// next chunk the index lists.
bool PacketTimeline::place(AVStream* st, AVPacket* pkt) {
  moved_ = false;
  if (!index_places_ || pkt->pos < 0 || pkt->dts == AV_NOPTS_VALUE) return true;
  const std::int64_t chunk = pkt->pos - 8;  // the index points at the chunk's header
  const int own = av_index_search_timestamp(st, pkt->dts, AVSEEK_FLAG_ANY);
  const AVIndexEntry* e = own >= 0 ? avformat_index_get_entry(st, own) : nullptr;
  if (e && e->timestamp == pkt->dts && e->pos == chunk && e->size == pkt->size) {
    index_confirmed_ = true;
    return true;
  }
  if (!index_confirmed_) return true;  // the index is not yet known to point where packets are read
  // Positions rise with time in the index: find the entry at this chunk.
  int lo = 0, hi = avformat_index_get_entries_count(st) - 1;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (avformat_index_get_entry(st, mid)->pos < chunk) lo = mid + 1;
    else hi = mid;
  }
  e = hi >= 0 ? avformat_index_get_entry(st, lo) : nullptr;
  if (!e || e->pos != chunk) return false;
  if (pkt->size > e->size && lo + 1 < avformat_index_get_entries_count(st)) {
    // The frame's own bytes are the index's; the chunks after it are read as they are listed.
    av_shrink_packet(pkt, e->size);
    resume_at_ = avformat_index_get_entry(st, lo + 1)->timestamp;
  } else if (e->size != pkt->size) {
    return false;
  }
  const std::int64_t shift = e->timestamp - pkt->dts;
  pkt->dts += shift;
  if (pkt->pts != AV_NOPTS_VALUE) pkt->pts += shift;
  if (e->flags & AVINDEX_KEYFRAME) pkt->flags |= AV_PKT_FLAG_KEY;
  else pkt->flags &= ~AV_PKT_FLAG_KEY;
  moved_ = shift != 0;
  return true;
}

void PacketTimeline::note_packet(const AVPacket* pkt, std::int64_t length) {
  // A packet placed by the index after a loss, or the first after data the
  // demuxer could not read: the time before it held frames of the file,
  // lost to damage, not a camera's dropped frames.
  const bool trouble = std::exchange(trouble_, false);
  if (moved_ || trouble) {
    read_end_ = pkt->pts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : pkt->pts + length;
    return;
  }
  // Only where packets come in time order (no frames reordered): a jump
  // then is time no frame of the file covers.
  if (pkt->pts == AV_NOPTS_VALUE || (pkt->dts != AV_NOPTS_VALUE && pkt->dts != pkt->pts)) {
    read_end_ = AV_NOPTS_VALUE;
    return;
  }
  constexpr std::size_t kMaxGaps = 100000;
  // Seeks read a stretch again: each gap is kept once.
  if (jumps(pkt) && gaps_.size() < kMaxGaps &&
      std::find(gaps_.begin(), gaps_.end(), std::pair{read_end_, pkt->pts}) == gaps_.end())
    gaps_.emplace_back(read_end_, pkt->pts);
  read_end_ = pkt->pts + length;
}

bool PacketTimeline::jumps(const AVPacket* pkt) const {
  return !moved_ && !trouble_ && read_end_ != AV_NOPTS_VALUE && pkt->pts != AV_NOPTS_VALUE &&
         (pkt->dts == AV_NOPTS_VALUE || pkt->dts == pkt->pts) && pkt->pts > read_end_;
}

bool PacketTimeline::in_gap(std::int64_t pts) const {
  for (const auto& [from, to] : gaps_)
    if (pts >= from && pts < to) return true;
  return false;
}
