#include "media/file_checks.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <vector>

#include "media/av_error.h"
#include "media/frame_limit.h"

namespace {
bool is_avi(const AVFormatContext* fmt) { return std::strcmp(fmt->iformat->name, "avi") == 0; }

std::uint32_t le32(const unsigned char* b) { return b[0] | b[1] << 8 | b[2] << 16 | std::uint32_t{b[3]} << 24; }

// A stream's frame chunks in an AVI's movi list, walked by their headers
// (8 bytes read a chunk) from the list to the idx1 after it.
struct AviChunks {
  bool walked = false;      // the walk reached the idx1: every chunk was seen
  std::int64_t frames = 0;  // chunks of the stream that hold data
  std::int64_t placed = 0;  // of them, where the demuxer's index entry of the same rank is
  bool listed_sound = false;  // every idx1 entry names a chunk of some stream
  std::int64_t listed = 0;    // idx1 entries of the stream's chunks that hold data
};

bool frame_chunk(const unsigned char* id, const char digits[2]) {
  return id[0] == digits[0] && id[1] == digits[1] && id[2] == 'd' && (id[3] == 'c' || id[3] == 'b');
}

AviChunks walk_avi_chunks(const AVStream* st, int index, const std::string& filename) {
  AviChunks found;
  if (index < 0 || index > 99) return found;
  const char digits[2] = {static_cast<char>('0' + index / 10), static_cast<char>('0' + index % 10)};
  std::ifstream in(filename, std::ios::binary | std::ios::ate);
  if (!in) return found;
  const std::int64_t size = in.tellg();
  unsigned char h[12];
  const auto header = [&](std::int64_t at, int n) {
    in.clear();
    return at + n <= size && in.seekg(at) && in.read(reinterpret_cast<char*>(h), n);
  };
  // The movi list among the RIFF's own lists.
  if (!header(0, 12) || std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(h + 8, "AVI ", 4) != 0) return found;
  std::int64_t at = 12, movi = -1;
  while (movi < 0 && header(at, 12)) {
    const std::int64_t length = le32(h + 4);
    if (std::memcmp(h, "LIST", 4) == 0 && std::memcmp(h + 8, "movi", 4) == 0) movi = at + 12;
    at += 8 + length + (length & 1);
  }
  if (movi < 0) return found;
  const int entries = avformat_index_get_entries_count(st);
  for (at = movi; header(at, 8);) {
    if (std::memcmp(h, "idx1", 4) == 0) {
      found.walked = true;
      // 16 bytes an entry: id, flags, offset, size.
      const std::int64_t length = le32(h + 4);
      if (length > size - at - 8) break;  // cut short: what it would list is not known
      std::vector<unsigned char> idx(static_cast<std::size_t>(std::max<std::int64_t>(length, 0)));
      in.clear();
      if (!in.read(reinterpret_cast<char*>(idx.data()), static_cast<std::streamsize>(idx.size()))) break;
      found.listed_sound = true;
      for (std::size_t e = 0; e + 16 <= idx.size(); e += 16) {
        const unsigned char* id = idx.data() + e;
        const bool digits_first = std::isdigit(id[0]) && std::isdigit(id[1]);
        found.listed_sound = found.listed_sound && ((digits_first && std::isalpha(id[2]) && std::isalpha(id[3])) ||
                                                    std::memcmp(id, "rec ", 4) == 0);
        if (frame_chunk(id, digits) && le32(id + 12) > 0) ++found.listed;
      }
      break;
    }
    const std::int64_t length = le32(h + 4);
    if (std::memcmp(h, "LIST", 4) == 0) {  // a rec list: its chunks follow
      at += 12;
      continue;
    }
    for (int i = 0; i < 4; ++i)
      if (h[i] < 0x20 || h[i] > 0x7e) return found;  // not a chunk's id: damage, the walk proves nothing
    if (frame_chunk(h, digits) && length > 0) {
      if (found.frames < entries && avformat_index_get_entry(const_cast<AVStream*>(st), static_cast<int>(found.frames))->pos == at)
        ++found.placed;
      ++found.frames;
    }
    at += 8 + length + (length & 1);
  }
  return found;
}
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

namespace {
// The walk reads every chunk's header: once a file (by name, size and time
// of change) in the process, however many stretches open it.
AviChunks walked_once(const AVStream* st, int index, const std::string& filename) {
  struct stat now;
  if (::stat(filename.c_str(), &now) != 0) return walk_avi_chunks(st, index, filename);
#ifdef _WIN32
  const long long changed = static_cast<long long>(now.st_mtime);
#else
  const long long changed = static_cast<long long>(now.st_mtim.tv_sec) * 1000000000LL + now.st_mtim.tv_nsec;
#endif
  const std::string key = filename + '\n' + std::to_string(index) + '\n' + std::to_string(now.st_size) + '\n' +
                          std::to_string(changed);
  static std::mutex mutex;
  static std::map<std::string, AviChunks> seen;
  {
    const std::lock_guard<std::mutex> lock(mutex);
    if (const auto it = seen.find(key); it != seen.end()) return it->second;
  }
  const AviChunks chunks = walk_avi_chunks(st, index, filename);
  const std::lock_guard<std::mutex> lock(mutex);
  if (seen.size() > 256) seen.clear();  // a long batch: bounded
  seen[key] = chunks;
  return chunks;
}
}  // namespace

int check_avi_extra_frames(const AVFormatContext* fmt, int index, const std::string& filename, Error& error) {
  if (!is_avi(fmt)) return 0;
  const AviChunks chunks = walked_once(fmt->streams[index], index, filename);
  // An index damaged itself proves nothing: frames are then read in order.
  if (!chunks.walked || !chunks.listed_sound || chunks.listed <= 0 || chunks.frames <= chunks.listed) return 0;
  error = Error(AVERROR_INVALIDDATA, "frames cannot be placed in time: the file holds " + std::to_string(chunks.frames) +
                                         " frames where its index lists " + std::to_string(chunks.listed) +
                                         " (a frame written twice?), and nothing says which are extra");
  return error.code();
}

namespace {
std::uint64_t be(const unsigned char* b, int n) {
  std::uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | b[i];
  return v;
}

// An MP4 box: its type and where its contents lie in the bytes read.
struct Box {
  std::string type;
  std::size_t data = 0, end = 0;
};

std::vector<Box> boxes_in(const std::string& b, std::size_t from, std::size_t to) {
  std::vector<Box> found;
  while (from + 8 <= to) {
    const auto* h = reinterpret_cast<const unsigned char*>(b.data() + from);
    std::uint64_t size = be(h, 4);
    std::size_t head = 8;
    if (size == 1 && from + 16 <= to) size = be(h + 8, 8), head = 16;
    else if (size == 0) size = to - from;
    if (size < head || size > to - from) break;
    found.push_back({b.substr(from + 4, 4), from + head, from + static_cast<std::size_t>(size)});
    from += static_cast<std::size_t>(size);
  }
  return found;
}

// The first box of `type` inside `parent`, by value; one of no type when there is none.
Box child(const std::string& b, const Box& parent, const char* type) {
  for (const Box& x : boxes_in(b, parent.data, parent.end))
    if (x.type == type) return x;
  return Box{};
}

const unsigned char* contents(const std::string& b, const Box& x) {
  return reinterpret_cast<const unsigned char*>(b.data() + x.data);
}

// A full box's time scale and duration (mvhd, mdhd); false when it is missing or too short.
bool scale_and_duration(const std::string& b, const Box& x, std::uint64_t& scale, std::uint64_t& duration) {
  if (x.type.empty() || x.data + 4 > x.end) return false;
  const unsigned char* d = contents(b, x);
  const bool v1 = d[0] == 1;
  if (x.data + (v1 ? 32 : 20) > x.end) return false;
  scale = be(d + (v1 ? 20 : 12), 4);
  duration = be(d + (v1 ? 24 : 16), v1 ? 8 : 4);
  return true;
}

// The composition offsets (ctts) give each frame its time by its place in
// the table's runs: a run's count damaged moves the offsets of every later
// frame onto others'. Their counts cover the track's frames (stsz) exactly;
// false, with why, when they do not.
bool offsets_cover_frames(const std::string& b, const Box& mdia, std::string& why) {
  const Box stbl = child(b, child(b, mdia, "minf"), "stbl");
  const Box stsz = child(b, stbl, "stsz"), ctts = child(b, stbl, "ctts");
  if (stsz.type.empty() || ctts.type.empty() || stsz.data + 12 > stsz.end || ctts.data + 8 > ctts.end) return true;
  const std::uint64_t frames = be(contents(b, stsz) + 8, 4), runs = be(contents(b, ctts) + 4, 4);
  if (runs > (ctts.end - ctts.data - 8) / 8) return true;  // a table cut short: FFmpeg says so itself
  std::uint64_t covered = 0;
  for (std::uint64_t k = 0; k < runs; ++k) covered += be(contents(b, ctts) + 8 + 8 * k, 4);
  if (covered == frames) return true;
  char text[200];
  std::snprintf(text, sizeof text,
                "the composition offsets (ctts) cover %llu frames where the track has %llu: the frames' times "
                "cannot be trusted",
                static_cast<unsigned long long>(covered), static_cast<unsigned long long>(frames));
  why = text;
  return false;
}
}  // namespace

// The movie's time tells how long each track is shown (its header, or its
// edit); the track's media header, how long its samples last. Writers make
// them one, but for an edit that starts the track late or trims its first
// frames (a frame or two): more than that apart, a scale is damaged.
int check_mp4_time_scale(const AVFormatContext* fmt, const AVStream* st, const std::string& filename, Error& error) {
  if (std::strncmp(fmt->iformat->name, "mov,", 4) != 0) return 0;
  std::ifstream in(filename, std::ios::binary | std::ios::ate);
  if (!in) return 0;
  const std::int64_t size = in.tellg();
  // The top boxes' headers, then the movie box whole (its tables are small).
  std::string moov;
  for (std::int64_t at = 0; at + 8 <= size;) {
    unsigned char h[16];
    in.clear();
    if (!in.seekg(at) || !in.read(reinterpret_cast<char*>(h), 16)) {
      in.clear();
      if (!in.seekg(at) || !in.read(reinterpret_cast<char*>(h), 8)) return 0;
    }
    std::uint64_t box = be(h, 4);
    if (box == 1) box = be(h + 8, 8);
    else if (box == 0) box = static_cast<std::uint64_t>(size - at);
    if (box < 8 || box > static_cast<std::uint64_t>(size - at)) return 0;
    if (std::memcmp(h + 4, "moov", 4) == 0) {
      if (box > (std::uint64_t{64} << 20)) return 0;
      moov.resize(static_cast<std::size_t>(box));
      in.clear();
      if (!in.seekg(at) || !in.read(moov.data(), static_cast<std::streamsize>(box))) return 0;
      break;
    }
    at += static_cast<std::int64_t>(box);
  }
  if (moov.empty()) return 0;
  const Box movie{"moov", 8, moov.size()};
  std::uint64_t movie_scale = 0, movie_duration = 0;
  if (!scale_and_duration(moov, child(moov, movie, "mvhd"), movie_scale, movie_duration) || movie_scale == 0) return 0;
  for (const Box& trak : boxes_in(moov, movie.data, movie.end)) {
    if (trak.type != "trak") continue;
    const Box tkhd = child(moov, trak, "tkhd"), mdia = child(moov, trak, "mdia");
    if (tkhd.type.empty() || mdia.type.empty() || tkhd.data + 24 > tkhd.end) continue;
    const unsigned char* t = contents(moov, tkhd);
    const bool v1 = t[0] == 1;
    if (tkhd.data + (v1 ? 36 : 24) > tkhd.end) continue;
    if (static_cast<int>(be(t + (v1 ? 20 : 12), 4)) != st->id) continue;
    if (std::string why; !offsets_cover_frames(moov, mdia, why)) return av_failure(error, AVERROR_INVALIDDATA, why);
    std::uint64_t shown = be(t + (v1 ? 28 : 20), v1 ? 8 : 4);  // in the movie's scale
    std::uint64_t scale = 0, duration = 0;
    if (!scale_and_duration(moov, child(moov, mdia, "mdhd"), scale, duration) ||
        scale == 0 || duration == 0 || shown == 0)
      return 0;  // fragmented, or not filled in: nothing to compare
    // An edit: the media shown from its start. Only the plain kinds (an
    // empty edit before one of the media) are compared.
    double media_start = 0.0;
    if (const Box edts = child(moov, trak, "edts"); !edts.type.empty()) {
      const Box elst = child(moov, edts, "elst");
      if (elst.type.empty() || elst.data + 8 > elst.end) return 0;
      const unsigned char* e = contents(moov, elst);
      const bool e1 = e[0] == 1;
      const std::size_t entry = e1 ? 20 : 12, count = be(e + 4, 4);
      if (count == 0 || count > 2 || elst.data + 8 + count * entry > elst.end) return 0;
      shown = 0;
      for (std::size_t k = 0; k < count; ++k) {
        const unsigned char* x = e + 8 + k * entry;
        const std::uint64_t segment = be(x, e1 ? 8 : 4);
        const std::int64_t media_time = e1 ? static_cast<std::int64_t>(be(x + 8, 8)) : static_cast<std::int32_t>(be(x + 4, 4));
        if (media_time < 0) continue;  // an empty edit: a delay, no media
        if (shown != 0) return 0;      // two edits of the media
        shown = segment;
        media_start = static_cast<double>(media_time) / static_cast<double>(scale);
      }
      if (shown == 0) return 0;
    }
    const double by_movie = static_cast<double>(shown) / static_cast<double>(movie_scale);
    const double by_track = static_cast<double>(duration) / static_cast<double>(scale) - media_start;
    const AVRational rate = av_guess_frame_rate(const_cast<AVFormatContext*>(fmt), const_cast<AVStream*>(st), nullptr);
    const double frame = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 0.04;
    if (std::abs(by_movie - by_track) <= 2 * frame + 0.001 * by_movie) return 0;
    char why[200];
    std::snprintf(why, sizeof why,
                  "the headers disagree on how long the video track is: %.4g s by its own time scale, %.4g s by "
                  "the movie's",
                  by_track, by_movie);
    return av_failure(error, AVERROR_INVALIDDATA, why);
  }
  return 0;
}

// A file cut short (no index at its end) only ends early: it is not refused.
int check_avi_frame_count(AVFormatContext* fmt, int index, const std::string& filename, AVPacket* scratch,
                          bool& read_through, Error& error) {
  read_through = false;
  const AVStream* st = fmt->streams[index];
  if (!avi_index_disagrees(fmt, st)) return 0;
  // Every chunk where the index puts it, and nothing more: the header's
  // count is what is wrong (a damaged length), not the file.
  const int entries = avformat_index_get_entries_count(st);
  const AviChunks chunks = walked_once(st, index, filename);
  if (chunks.walked && chunks.frames == entries && chunks.placed == entries) return 0;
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

// FFmpeg's writer makes them equal; others within a fraction of a second
// (0.4 s in a camera's WMV3 here).
bool asf_length_doubtful(const AVFormatContext* fmt, const std::string& filename) {
  if (std::strcmp(fmt->iformat->name, "asf") != 0) return false;
  static const unsigned char header_id[16] = {0x30, 0x26, 0xb2, 0x75, 0x8e, 0x66, 0xcf, 0x11,
                                              0xa6, 0xd9, 0x00, 0xaa, 0x00, 0x62, 0xce, 0x6c};
  static const unsigned char properties_id[16] = {0xa1, 0xdc, 0xab, 0x8c, 0x47, 0xa9, 0xcf, 0x11,
                                                  0x8e, 0xe4, 0x00, 0xc0, 0x0c, 0x20, 0x53, 0x65};
  const auto le64 = [](const unsigned char* b) {
    return std::uint64_t{le32(b)} | std::uint64_t{le32(b + 4)} << 32;
  };
  std::ifstream in(filename, std::ios::binary);
  unsigned char h[30];
  if (!in.read(reinterpret_cast<char*>(h), 30) || std::memcmp(h, header_id, 16) != 0) return false;
  const std::uint64_t header_end = std::min<std::uint64_t>(le64(h + 16), std::uint64_t{1} << 20);
  for (std::uint64_t at = 30; at + 24 <= header_end;) {
    unsigned char o[104];
    in.clear();
    if (!in.seekg(static_cast<std::streamoff>(at)) || !in.read(reinterpret_cast<char*>(o), 24)) return false;
    const std::uint64_t size = le64(o + 16);
    if (size < 24) return false;
    if (std::memcmp(o, properties_id, 16) == 0) {
      if (size < 104 || !in.read(reinterpret_cast<char*>(o + 24), 80)) return false;
      if (o[24 + 64] & 1) return false;  // broadcast: the durations are not filled in
      const double play = le64(o + 24 + 40) * 1e-7, send = le64(o + 24 + 48) * 1e-7;
      const double preroll = le64(o + 24 + 56) * 1e-3;
      return std::fabs(play - preroll - send) > 1.0;
    }
    at += size;
  }
  return false;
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
