#include "media/media_det.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <limits>

#include "media/av_error.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/avutil.h>
#include <libavutil/pixdesc.h>
}

std::string ffmpeg_version() {
  const unsigned v = avcodec_version();
  return std::string("FFmpeg ") + av_version_info() + " (libavcodec " + std::to_string(AV_VERSION_MAJOR(v)) + "." +
         std::to_string(AV_VERSION_MINOR(v)) + "." + std::to_string(AV_VERSION_MICRO(v)) + ")";
}

int create_media_det(std::unique_ptr<MediaDet>& out) {
  out.reset(new (std::nothrow) MediaDet);
  return out ? 0 : AVERROR(ENOMEM);
}

AVStream* MediaDet::stream() const {
  if (!open_ || current_ < 0) return nullptr;
  return reader_.format()->streams[current_];
}

int MediaDet::put_Filename(const char* name) {
  const Prefetcher::Idle idle(ahead_);
  last_ticks_ = -1;
  last_step_ = 0;
  open_ = false;
  current_ = -1;
  if (!name) return av_failure(error_, AVERROR(EINVAL), "no file name");
  int r = reader_.open(name);
  if (r < 0) {
    error_ = reader_.error();
    return r;
  }
  open_ = true;
  return 0;
}

int MediaDet::get_OutputStreams(long* count) {
  const Prefetcher::Idle idle(ahead_);
  if (!open_) return av_failure(error_, AVERROR(EINVAL), "no file open");
  *count = static_cast<long>(reader_.format()->nb_streams);
  return 0;
}

int MediaDet::get_VideoStream(long* index) {
  const Prefetcher::Idle idle(ahead_);
  if (!open_) return av_failure(error_, AVERROR(EINVAL), "no file open");
  const int best = reader_.best_video_stream();
  if (best < 0) return av_failure(error_, AVERROR_STREAM_NOT_FOUND, "no video stream");
  *index = best;
  return 0;
}

int MediaDet::put_CurrentStream(long index) {
  const Prefetcher::Idle idle(ahead_);
  if (!open_ || index < 0 || index >= static_cast<long>(reader_.format()->nb_streams))
    return av_failure(error_, AVERROR_STREAM_NOT_FOUND, "no such stream");
  current_ = static_cast<int>(index);
  return 0;
}

int MediaDet::get_StreamType(StreamType* type) {
  const Prefetcher::Idle idle(ahead_);
  const AVStream* st = stream();
  if (!st) return av_failure(error_, AVERROR_STREAM_NOT_FOUND, "no stream selected");
  switch (st->codecpar->codec_type) {
    case AVMEDIA_TYPE_VIDEO: *type = StreamType::video; break;
    case AVMEDIA_TYPE_AUDIO: *type = StreamType::audio; break;
    default: *type = StreamType::other; break;
  }
  return 0;
}

int MediaDet::get_FrameRate(double* rate) {
  const Prefetcher::Idle idle(ahead_);
  AVStream* st = stream();
  if (!st || st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
    return av_failure(error_, AVERROR_STREAM_NOT_FOUND, "no video stream");
  *rate = av_q2d(av_guess_frame_rate(reader_.format(), st, nullptr));
  return 0;
}

int MediaDet::get_StreamLength(double* seconds) {
  const Prefetcher::Idle idle(ahead_);
  if (!stream()) return av_failure(error_, AVERROR_STREAM_NOT_FOUND, "no stream selected");
  if (!reader_.selected()) {
    int r = reader_.select(current_);
    if (r < 0) {
      error_ = reader_.error();
      return r;
    }
  }
  *seconds = reader_.length_seconds();
  length_ticks_ = static_cast<std::int64_t>(std::nearbyint(*seconds * 1e7));
  const double rate = av_q2d(av_guess_frame_rate(reader_.format(), stream(), nullptr));
  frame_ticks_ = rate > 0 ? static_cast<std::int64_t>(1e7 / rate) : 0;
  return 0;
}

int MediaDet::get_StreamMediaType(StreamMediaType* type) {
  const Prefetcher::Idle idle(ahead_);
  const AVStream* st = stream();
  if (!st) return av_failure(error_, AVERROR_STREAM_NOT_FOUND, "no stream selected");
  *type = StreamMediaType{};
  if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) return 0;
  const int w = st->codecpar->width, h = st->codecpar->height;
  // The frame image is width * height * 3 bytes in a 32-bit count.
  if (w <= 0 || h <= 0 ||
      static_cast<std::int64_t>(w) * h * 3 + kBitmapHeaderBytes > std::numeric_limits<std::int32_t>::max())
    return av_failure(error_, AVERROR_INVALIDDATA, "unusable frame size " + std::to_string(w) + "x" + std::to_string(h));
  type->video_info = true;
  type->width = w;
  type->height = h;
  return 0;
}

namespace {
// The full-range ("J") formats are their plain twins read at full range.
AVPixelFormat plain_format(AVPixelFormat f, bool* full_range) {
  switch (f) {
    case AV_PIX_FMT_YUVJ420P: *full_range = true; return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P: *full_range = true; return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P: *full_range = true; return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P: *full_range = true; return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P: *full_range = true; return AV_PIX_FMT_YUV411P;
    default: return f;
  }
}
// The formats the scaler converts to RGB of the same size row by row, each
// pixel from its own samples (nearest chroma), given an even count of rows.
bool row_by_row(AVPixelFormat f) {
  return f == AV_PIX_FMT_YUV420P || f == AV_PIX_FMT_YUV422P || f == AV_PIX_FMT_YUVA420P;
}
}  // namespace

// Made once per frame size and format, not per grab.
SwsContext* MediaDet::scaler_for(Scaler& slot, const AVFrame* f, int source_width, int source_height, int width,
                                 int height) {
  const int key[6] = {source_width, source_height, f->format, width, height, picture_format_};
  if (slot.context && std::equal(key, key + 6, slot.key)) return slot.context.get();
  bool full_range = f->color_range == AVCOL_RANGE_JPEG;
  const AVPixelFormat src = plain_format(static_cast<AVPixelFormat>(f->format), &full_range);
  slot.context.reset(sws_getContext(source_width, source_height, src, width, height,
                                    static_cast<AVPixelFormat>(picture_format_), SWS_BICUBIC, nullptr, nullptr,
                                    nullptr));
  if (!slot.context) return nullptr;
  if (full_range) {
    int* inv = nullptr;
    int* table = nullptr;
    int src_range = 0, dst_range = 0, brightness = 0, contrast = 0, saturation = 0;
    sws_getColorspaceDetails(slot.context.get(), &inv, &src_range, &table, &dst_range, &brightness, &contrast,
                             &saturation);
    sws_setColorspaceDetails(slot.context.get(), inv, 1, table, dst_range, brightness, contrast, saturation);
  }
  std::copy(key, key + 6, slot.key);
  return slot.context.get();
}

MediaDet::Area MediaDet::conversion_area(const AVFrame* f, int width, int height) const {
  const Area whole{0, 0, width, height};
  // Only frame images of the frame's own size: no scaling, so a pixel
  // depends on its neighbourhood alone, never on where the picture ends.
  if (needed_.empty() || picture_format_ != AV_PIX_FMT_RGB24 || f->width != width || f->height != height) return whole;
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
  // Palette formats are looked up pixel by pixel: a part of them converts as the whole.
  if (!d || (d->flags & (AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL))) return whole;
  // Corners on kGrid, and a margin wider than any chroma filter reaches:
  // the area's pixels come out as the whole frame's conversion gives them.
  // The row-by-row road (see convert) filters nothing: no margin.
  bool full_range = false;
  const bool filtered = !row_by_row(plain_format(static_cast<AVPixelFormat>(f->format), &full_range));
  const int margin = filtered ? 16 : 0;
  const auto down = [margin](int v) { return std::max(0, v - margin) / kGrid * kGrid; };
  const auto up = [margin](int v, int limit) { return std::min(limit, (v + margin + kGrid - 1) / kGrid * kGrid); };
  const Area a{down(needed_.x0), down(needed_.y0), up(needed_.x1, width), up(needed_.y1, height)};
  return a.empty() ? whole : a;
}

// The reader's frame, scaled to width x height in picture_format_: area
// `a` of it (conversion_area's, or the whole frame), at its place in
// picture_, or in `image` (rows `stride` bytes apart) when given.
int MediaDet::convert(const Area& a, int width, int height, std::uint8_t* image, int stride) {
  const bool into_picture = !image;
  if (into_picture) converted_ = 0;
  if (width <= 0 || height <= 0) return AVERROR(EINVAL);
  const AVFrame* f = reader_.frame();
  const bool whole = a == Area{0, 0, width, height};
  const bool scaled = whole && (f->width != width || f->height != height);
  const int columns = whole ? f->width : a.x1 - a.x0, rows = whole ? f->height : a.y1 - a.y0;
  // The scaler converts these formats row by row (nearest chroma) only when
  // it is given an even count of rows; an odd count goes its filtering road
  // and gives other pixels than the same rows inside an even count would.
  // So the whole frame and every part agree, an odd count's last row goes
  // on its own, read twice as a pair of rows.
  bool full_range = false;
  const AVPixelFormat road = plain_format(static_cast<AVPixelFormat>(f->format), &full_range);
  const bool last_row_apart = !scaled && (rows & 1) && row_by_row(road);
  const int paired_rows = last_row_apart ? rows - 1 : rows;
  SwsContext* s = nullptr;
  if (paired_rows > 0) {
    s = scaled ? scaler_for(scaler_, f, f->width, f->height, width, height)
               : scaler_for(scaler_, f, columns, paired_rows, columns, paired_rows);
    if (!s) return av_failure(error_, AVERROR(EINVAL), "cannot convert this pixel format");
  }
  SwsContext* last = last_row_apart ? scaler_for(last_row_scaler_, f, columns, 2, columns, 2) : nullptr;
  if (last_row_apart && !last) return av_failure(error_, AVERROR(EINVAL), "cannot convert this pixel format");
  if (into_picture) {
    if (!picture_ || picture_->width != width || picture_->height != height || picture_->format != picture_format_) {
      picture_.reset(av_frame_alloc());
      if (!picture_) return av_failure(error_, AVERROR(ENOMEM), "cannot allocate");
      picture_->format = picture_format_;
      picture_->width = width;
      picture_->height = height;
      const int r = av_frame_get_buffer(picture_.get(), 0);
      if (r < 0) {
        picture_.reset();
        return av_failure(error_, r, "cannot allocate");
      }
    }
    image = picture_->data[0];
    stride = picture_->linesize[0];
  }
  // Where row y starts in plane p, and how far in column x lies, as FFmpeg's
  // own cropping finds them; a palette has no pixels of its own.
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
  const auto row_of = [&](int p, int y) {
    const bool chroma = p == 1 || p == 2;
    return f->data[p] + static_cast<std::ptrdiff_t>(y >> (chroma ? d->log2_chroma_h : 0)) * f->linesize[p];
  };
  const auto step_of = [&](int p) {
    for (int c = 0; c < d->nb_components; ++c)
      if (d->comp[c].plane == p) return d->comp[c].step;
    return 0;
  };
  const auto column_of = [&](int p, int x) {
    const bool chroma = p == 1 || p == 2;
    return (x >> (chroma ? d->log2_chroma_w : 0)) * step_of(p);
  };
  const int x0 = whole ? 0 : a.x0, y0 = whole ? 0 : a.y0;
  std::uint8_t* target = image + static_cast<std::ptrdiff_t>(y0) * stride + x0 * 3;
  if (s) {
    const std::uint8_t* source[4] = {f->data[0], f->data[1], f->data[2], f->data[3]};
    for (int p = 0; p < 4 && f->data[p]; ++p)
      if (step_of(p)) source[p] = row_of(p, y0) + column_of(p, x0);
    std::uint8_t* targets[4] = {target, nullptr, nullptr, nullptr};
    const int strides[4] = {stride, 0, 0, 0};
    if (sws_scale(s, source, f->linesize, 0, scaled ? f->height : paired_rows, targets, strides) <= 0)
      return av_failure(error_, AVERROR(EINVAL), "cannot convert frame");
  }
  if (last) {
    // The pair is the last row twice, in buffers of its own (the scaler
    // wants rows apart), converted beside the image and copied in.
    const std::uint8_t* source[4] = {nullptr, nullptr, nullptr, nullptr};
    int strides[4] = {0, 0, 0, 0};
    for (int p = 0; p < 4 && f->data[p]; ++p) {
      const int bytes = std::abs(f->linesize[p]);
      std::vector<std::uint8_t>& pair = last_row_in_[p];
      pair.resize(2 * static_cast<std::size_t>(bytes) + AV_INPUT_BUFFER_PADDING_SIZE);
      const std::uint8_t* row = row_of(p, y0 + rows - 1);
      std::copy_n(row, bytes, pair.data());
      std::copy_n(row, bytes, pair.data() + bytes);
      source[p] = pair.data() + column_of(p, x0);
      strides[p] = bytes;
    }
    const int out_stride = (columns * 3 + 63) / 64 * 64;
    last_row_out_.resize(2 * static_cast<std::size_t>(out_stride) + AV_INPUT_BUFFER_PADDING_SIZE);
    std::uint8_t* targets[4] = {last_row_out_.data(), nullptr, nullptr, nullptr};
    const int out_strides[4] = {out_stride, 0, 0, 0};
    if (sws_scale(last, source, strides, 0, 2, targets, out_strides) <= 0)
      return av_failure(error_, AVERROR(EINVAL), "cannot convert frame");
    std::copy_n(last_row_out_.data(), static_cast<std::size_t>(columns) * 3,
                target + static_cast<std::ptrdiff_t>(rows - 1) * stride);
  }
  if (into_picture) {
    converted_ = reader_.serial();
    converted_area_ = a;
  }
  return 0;
}

int MediaDet::GetBitmapBits(double t, long* size, unsigned char* buffer, long width, long height) {
  const Prefetcher::Idle idle(ahead_);
  if (!stream() || !reader_.selected()) return av_failure(error_, AVERROR_STREAM_NOT_FOUND, "no video stream selected");
  if (width <= 0 || height <= 0) return av_failure(error_, AVERROR(EINVAL), "bad bitmap size");
  const long row = width * 3;
  if (!buffer) {
    if (!size) return av_failure(error_, AVERROR(EINVAL), "no buffer");
    *size = kBitmapHeaderBytes + row * height;
    return 0;
  }
  picture_format_ = AV_PIX_FMT_BGR24;
  std::int64_t at = 0;
  const int shown = fetch(t, width, height, at);
  if (shown < 0) return shown;

  unsigned char* h = buffer;
  std::memset(h, 0, kBitmapHeaderBytes);
  auto put32 = [&](int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) h[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  put32(0, kBitmapHeaderBytes);
  put32(4, static_cast<std::uint32_t>(width));
  put32(8, static_cast<std::uint32_t>(height));
  h[12] = 1;   // planes
  h[14] = 24;  // bits per pixel
  put32(20, static_cast<std::uint32_t>(row * height));

  // Bottom-up rows of exactly width * 3 bytes.
  unsigned char* out = buffer + kBitmapHeaderBytes;
  for (long y = height - 1; y >= 0; --y, out += row) std::memcpy(out, picture_->data[0] + y * picture_->linesize[0], row);
  decode_ahead(at);
  return shown;
}

int MediaDet::GetFrameRGB(double t, unsigned char* rgb, long width, long height) {
  const Prefetcher::Idle idle(ahead_);
  if (!stream() || !reader_.selected()) return av_failure(error_, AVERROR_STREAM_NOT_FOUND, "no video stream selected");
  if (width <= 0 || height <= 0 || !rgb) return av_failure(error_, AVERROR(EINVAL), "bad frame size");
  // swscale's RGB24 holds the bytes of its BGR24 with red and blue swapped
  // (the frame tests compare the two): rows are copied, not rearranged.
  picture_format_ = AV_PIX_FMT_RGB24;
  std::int64_t at = 0;
  int shown = locate(t, at);
  if (shown < 0) return shown;
  // Part of the frame, ending on the grid: swscale writes it straight into
  // the image, no further than the part's own pixels.
  const Area a = conversion_area(reader_.frame(), static_cast<int>(width), static_cast<int>(height));
  if (!(a == Area{0, 0, static_cast<int>(width), static_cast<int>(height)}) && a.x1 % kGrid == 0) {
    const int r = convert(a, static_cast<int>(width), static_cast<int>(height), rgb, static_cast<int>(width) * 3);
    if (r < 0) return r;
    decode_ahead(at);
    return shown;
  }
  if ((shown = convert_if_needed(shown, a, width, height)) < 0) return shown;
  // Only what was converted: the rest of the image stays as it was.
  const Area& c = converted_area_;
  const std::size_t row = static_cast<std::size_t>(width) * 3, left = static_cast<std::size_t>(c.x0) * 3;
  const std::size_t bytes = static_cast<std::size_t>(c.x1 - c.x0) * 3;
  for (long y = c.y0; y < c.y1; ++y)
    std::memcpy(rgb + static_cast<std::size_t>(y) * row + left, picture_->data[0] + y * picture_->linesize[0] + left,
                bytes);
  decode_ahead(at);
  return shown;
}

int MediaDet::locate(double t, std::int64_t& at) {
  if (!std::isfinite(t)) return av_failure(error_, AVERROR(EINVAL), "bad stream time");
  // Nearest 100 ns, so that sums of 0.1 land on the frame they mean.
  const double ticks = std::nearbyint(t * 1e7);
  const double lim = static_cast<double>(std::numeric_limits<std::int64_t>::max() / 4);
  at = static_cast<std::int64_t>(ticks > lim ? lim : ticks);
  // Frames between requests are dropped only while requests come in steady
  // steps (recording, playback): a slider's uneven jumps would often land
  // on a frame dropped, to be decoded again.
  const std::int64_t step = forward_step(at);
  reader_.expect_steps(step > 0 && std::llabs(step - last_step_) <= 1 ? step : 0);  // 1: rounding to 100 ns
  last_step_ = step;
  int r = reader_.seek_to(at);
  if (r < 0) return av_failure(error_, r, "cannot fetch frame at " + std::to_string(t) + " s");
  shown_ticks_ = reader_.shown_ticks();
  // At the video's very end, and up to a frame past it, its last frame is
  // on show, as players show it, when the frames do reach that end: a 6:00
  // video at 29.97 fps ends 7 ms before its last sample at 360 s.
  constexpr std::int64_t kMillisecond = 10000;
  const bool at_end = length_ticks_ > 0 && at >= length_ticks_ - kMillisecond &&
                      at <= length_ticks_ + std::max(kMillisecond, frame_ticks_ - kMillisecond);
  const bool own = reader_.covers(at) || (at_end && reader_.shown_end_ticks() >= length_ticks_ - kMillisecond);
  if (!own) return reader_.at_last_frame() ? kPastLastFrame : reader_.in_gap(at) ? kFrameNotInFile : kFrameMissing;
  return reader_.shown_damaged() ? kFrameMissing : 0;
}

int MediaDet::convert_if_needed(int shown, const Area& a, long width, long height) {
  if (converted_ != reader_.serial() || picture_->width != width || picture_->height != height ||
      picture_->format != picture_format_ || !(converted_area_ == a))
    if (const int r = convert(a, static_cast<int>(width), static_cast<int>(height)); r < 0) return r;
  return shown;
}

int MediaDet::fetch(double t, long width, long height, std::int64_t& at) {
  const int shown = locate(t, at);
  if (shown < 0) return shown;
  return convert_if_needed(shown, conversion_area(reader_.frame(), static_cast<int>(width), static_cast<int>(height)),
                           width, height);
}

std::int64_t MediaDet::forward_step(std::int64_t at) const {
  constexpr std::int64_t kLongestStep = 10000000;  // 1 s
  return last_ticks_ >= 0 && at > last_ticks_ && at - last_ticks_ <= kLongestStep ? at - last_ticks_ : 0;
}

void MediaDet::decode_ahead(std::int64_t at) {
  // Requests come in steps forward (playback, recording): decode the next
  // one while this one is used. Only once picture_ has been read: the job writes it.
  if (const std::int64_t step = forward_step(at); decode_ahead_ && step > 0) ahead_.start(at + step);
  last_ticks_ = at;
}
