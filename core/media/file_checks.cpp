#include "media/file_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "media/av_error.h"
#include "media/frame_limit.h"

namespace {
bool is_avi(const AVFormatContext* fmt) { return std::strcmp(fmt->iformat->name, "avi") == 0; }
}  // namespace

int check_frame_sizes(const AVFormatContext* fmt, Error& error) {
  constexpr std::int64_t kMaxFramePixels = std::int64_t{kMaxFrameSide} * kMaxFrameSide;
  for (unsigned i = 0; i < fmt->nb_streams; ++i) {
    const AVCodecParameters* p = fmt->streams[i]->codecpar;
    if (p->codec_type == AVMEDIA_TYPE_VIDEO &&
        (p->width > kMaxFrameSide || p->height > kMaxFrameSide ||
         static_cast<std::int64_t>(p->width) * p->height > kMaxFramePixels)) {
      const std::string size = std::to_string(p->width) + "x" + std::to_string(p->height);
      return av_failure(error, AVERROR_INVALIDDATA, "frame size " + size + " is larger than a camera makes");
    }
  }
  return 0;
}

// An AVI stream's index gives each entry the time of its place in the list
// (empty entries, dropped frames, count without being listed), while
// reading the file in order counts its frames right.
bool avi_index_disagrees(const AVFormatContext* fmt, const AVStream* st) {
  if (!is_avi(fmt) || st->nb_frames <= 0) return false;
  const int entries = avformat_index_get_entries_count(st);
  if (entries <= 0) return false;
  const AVIndexEntry* last = avformat_index_get_entry(const_cast<AVStream*>(st), entries - 1);
  return last && last->timestamp + 1 != st->nb_frames;
}

// The main header gives the time of a frame again, apart from the stream
// header the demuxer times frames by: one damaged scale or rate would put
// every sample on the wrong frame, in order and without a gap. Writers
// round the main header's microseconds; they do not differ by 1 %.
int check_avi_frame_rate(const AVFormatContext* fmt, const AVStream* st, const std::string& filename, Error& error) {
  if (!is_avi(fmt) || st->time_base.num <= 0 || st->time_base.den <= 0) return 0;
  int videos = 0;
  for (unsigned i = 0; i < fmt->nb_streams; ++i) videos += fmt->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
  if (videos != 1) return 0;  // the main header speaks of one of them
  unsigned char h[36] = {};
  std::ifstream in(filename, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return 0;
  if (std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(h + 12, "LIST", 4) != 0 || std::memcmp(h + 20, "hdrl", 4) != 0 ||
      std::memcmp(h + 24, "avih", 4) != 0)
    return 0;
  const std::uint32_t micros = h[32] | h[33] << 8 | h[34] << 16 | static_cast<std::uint32_t>(h[35]) << 24;
  if (micros == 0) return 0;  // not filled in by its writer
  const double main_rate = 1e6 / micros;
  const double stream_rate = av_q2d(av_inv_q(st->time_base));
  if (std::abs(main_rate / stream_rate - 1.0) <= 0.01) return 0;
  char why[160];
  std::snprintf(why, sizeof why,
                "the headers disagree on the frame rate: %.4g per second in the stream's, %.4g in the file's",
                stream_rate, main_rate);
  return av_failure(error, AVERROR_INVALIDDATA, why);
}

// A file cut short (no index at its end) only ends early: it is not refused.
int check_avi_frame_count(AVFormatContext* fmt, int index, const std::string& filename, AVPacket* scratch,
                          bool& read_through, Error& error) {
  read_through = false;
  const AVStream* st = fmt->streams[index];
  if (!avi_index_disagrees(fmt, st)) return 0;
  std::ifstream in(filename, std::ios::binary | std::ios::ate);
  const std::int64_t size = in ? static_cast<std::int64_t>(in.tellg()) : 0;
  // idx1 holds 16 bytes a chunk, of every stream.
  const std::int64_t tail = std::min<std::int64_t>({size, 64 * st->nb_frames + 65536, std::int64_t{64} << 20});
  std::string bytes(static_cast<std::size_t>(std::max<std::int64_t>(tail, 0)), '\0');
  if (tail <= 8 || !in.seekg(size - tail) || !in.read(bytes.data(), tail)) return 0;
  const std::size_t at = bytes.rfind("idx1");
  if (at == std::string::npos || at + 8 > bytes.size()) return 0;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + at + 4);
  const std::int64_t end = static_cast<std::int64_t>(at) + 8 + (b[0] | b[1] << 8 | b[2] << 16 | std::int64_t{b[3]} << 24);
  if (end != tail && end + 1 != tail) return 0;  // not the chunk that closes the file
  std::int64_t last = -1;
  read_through = true;
  while (av_read_frame(fmt, scratch) >= 0) {
    if (scratch->stream_index == index && scratch->dts != AV_NOPTS_VALUE) last = std::max(last, scratch->dts);
    av_packet_unref(scratch);
  }
  const std::int64_t listed = st->nb_frames;
  if (last < 0 || last + 1 >= listed) return 0;
  error = Error(AVERROR_INVALIDDATA, "frames cannot be placed in time: " + std::to_string(last + 1) + " of the " +
                                         std::to_string(listed) +
                                         " frames the header lists are in the file, and its index does not say "
                                         "which are missing");
  return error.code();
}

int best_video_stream(AVFormatContext* fmt, AVPacket* scratch, bool& read_through) {
  read_through = false;
  // A cover picture or a single still is not the recording.
  const int ranked = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  std::vector<double> length(fmt->nb_streams, -1.0);  // -1: not a candidate
  int candidates = 0;
  bool unknown = false;
  for (unsigned i = 0; i < fmt->nb_streams; ++i) {
    const AVStream* st = fmt->streams[i];
    if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || (st->disposition & AV_DISPOSITION_ATTACHED_PIC)) continue;
    ++candidates;
    length[i] = st->duration > 0 ? st->duration * av_q2d(st->time_base) : 0.0;
    unknown = unknown || length[i] == 0.0;
  }
  if (candidates > 1 && unknown) {
    // The container does not say how long each is: count their packets.
    for (double& l : length)
      if (l >= 0) l = 0.0;
    read_through = true;
    while (av_read_frame(fmt, scratch) >= 0) {
      if (length[scratch->stream_index] >= 0) length[scratch->stream_index] += 1.0;
      av_packet_unref(scratch);
    }
  }
  int best = -1;
  for (int i = 0; i < static_cast<int>(length.size()); ++i)
    if (length[i] >= 0 && (best < 0 || length[i] > length[best] || (length[i] == length[best] && i == ranked)))
      best = i;
  return best >= 0 ? best : ranked;  // only cover pictures: better one than none
}

bool ends_inside_a_packet(AVFormatContext* fmt) {
  if (!fmt->pb || std::strcmp(fmt->iformat->name, "mpegts") != 0) return false;
  // Transport packets are 188 bytes, 192 with a time code, 204 with error correction.
  const std::int64_t size = avio_size(fmt->pb);
  return size > 0 && size % 188 != 0 && size % 192 != 0 && size % 204 != 0;
}
