/*
 * Answers questions about one opened file and copies the frame shown at a stream time into a
 * caller's buffer as packed 24-bit rows. A caller opens a file, chooses a stream, then asks for
 * its length, which is the step that opens the decoder the two fetching methods need. A fetch runs
 * from a time in seconds through ticks of 100 ns to the reader's frame, then through the scaler
 * into picture_ or straight into the caller's image. The public methods here first wait for the
 * decode-ahead job, because it shares the reader, the scaler and picture_ with them. A successful
 * fetch ends by starting that job for the next expected time.
 */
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

// Asks the libraries at run time, so the text names the ones loaded rather than the headers
// compiled against.
std::string ffmpeg_version() {
  const unsigned v = avcodec_version();
  return std::string("FFmpeg ") + av_version_info() + " (libavcodec " + std::to_string(AV_VERSION_MAJOR(v)) + "." +
         std::to_string(AV_VERSION_MINOR(v)) + "." + std::to_string(AV_VERSION_MICRO(v)) + ")";
}

int create_media_det(std::unique_ptr<MediaDet>& out) {
  out.reset(new (std::nothrow) MediaDet);
  return out ? 0 : AVERROR(ENOMEM);
}

// Null stands for both no file and no stream chosen. The index needs no range check here because
// put_CurrentStream stores only valid ones and put_Filename resets it to -1.
AVStream* MediaDet::stream() const {
  if (!open_ || current_ < 0) return nullptr;
  return reader_.format()->streams[current_];
}

int MediaDet::put_Filename(const char* name) {
  const Prefetcher::Idle idle(ahead_);
  // The old request history goes first: with last_ticks_ at -1 the new file's first fetch counts
  // as no forward step. Clearing open_ and current_ before opening means a failed open leaves
  // nothing usable behind.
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

// Only reports the index; the caller still has to pass it to put_CurrentStream.
int MediaDet::get_VideoStream(long* index) {
  const Prefetcher::Idle idle(ahead_);
  if (!open_) return av_failure(error_, AVERROR(EINVAL), "no file open");
  const int best = reader_.best_video_stream();
  if (best < 0) return av_failure(error_, AVERROR_STREAM_NOT_FOUND, "no video stream");
  *index = best;
  return 0;
}

// Records the choice without opening a decoder; get_StreamLength does that. A refused index leaves
// the earlier choice in place.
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

// Needs no decoder, only a chosen video stream. A rate of 0 means FFmpeg could not guess one.
int MediaDet::get_FrameRate(double* rate) {
  const Prefetcher::Idle idle(ahead_);
  AVStream* st = stream();
  if (!st || st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
    return av_failure(error_, AVERROR_STREAM_NOT_FOUND, "no video stream");
  *rate = av_q2d(av_guess_frame_rate(reader_.format(), st, nullptr));
  return 0;
}

// Besides giving the length, this opens the decoder if none is open yet and stores the two values
// locate uses to recognise the end of the video.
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
  // Truncated to whole ticks: 30000/1001 fps gives 333666. An unknown rate gives 0, and locate
  // then allows just 1 ms past the end.
  frame_ticks_ = rate > 0 ? static_cast<std::int64_t>(1e7 / rate) : 0;
  return 0;
}

int MediaDet::get_StreamMediaType(StreamMediaType* type) {
  const Prefetcher::Idle idle(ahead_);
  const AVStream* st = stream();
  if (!st) return av_failure(error_, AVERROR_STREAM_NOT_FOUND, "no stream selected");
  *type = StreamMediaType{};
  // A stream without pictures is a success with video_info false, not a failure.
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

int MediaDet::convert(const Area& a, int width, int height, std::uint8_t* image, int stride) {
  const bool into_picture = !image;
  // Cleared before any work, so a conversion that fails halfway cannot leave picture_ passing for
  // a finished frame.
  if (into_picture) converted_ = 0;
  if (width <= 0 || height <= 0) return AVERROR(EINVAL);
  if (into_picture) {
    if (!picture_ || picture_->width != width || picture_->height != height || picture_->format != picture_format_) {
      picture_.reset(av_frame_alloc());
      if (!picture_) return av_failure(error_, AVERROR(ENOMEM), "cannot allocate");
      picture_->format = picture_format_;
      picture_->width = width;
      picture_->height = height;
      // Alignment 0 lets FFmpeg pick the row padding, so linesize can exceed width * 3 and readers
      // of picture_ must step by it.
      const int r = av_frame_get_buffer(picture_.get(), 0);
      if (r < 0) {
        // A frame without a buffer must not stay: its size and format would match on the next call
        // and the allocation would be skipped.
        picture_.reset();
        return av_failure(error_, r, "cannot allocate");
      }
    }
    image = picture_->data[0];
    stride = picture_->linesize[0];
  }
  const int r = converter_.convert(reader_.frame(), a, width, height, picture_format_, image, stride, error_);
  if (r < 0) return r;
  // Output to a caller's image leaves picture_ untouched, so the record of what it holds stays as
  // it was.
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
  // Size query, answered without fetching: 4 x 2 pixels need 40 + 12 * 2 = 64 bytes.
  if (!buffer) {
    if (!size) return av_failure(error_, AVERROR(EINVAL), "no buffer");
    *size = kBitmapHeaderBytes + row * height;
    return 0;
  }
  // Set before fetch, which compares it with picture_'s format to decide whether to convert again.
  picture_format_ = AV_PIX_FMT_BGR24;
  std::int64_t at = 0;
  const int shown = fetch(t, width, height, at);
  if (shown < 0) return shown;

  unsigned char* h = buffer;
  std::memset(h, 0, kBitmapHeaderBytes);
  // Writes the low byte first whatever the machine's byte order.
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
  // The source starts at its last row and steps by linesize, while the output advances by exactly
  // one packed row.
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
  const Area a = converter_.area_for(reader_.frame(), needed_, static_cast<int>(width), static_cast<int>(height), picture_format_);
  // Other areas, the whole frame included, go through picture_, where a write past a row's end
  // cannot touch the caller's image.
  if (!(a == Area{0, 0, static_cast<int>(width), static_cast<int>(height)}) && a.x1 % FrameConverter::kGrid == 0) {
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
  // Capped before the cast, since a double too large for the integer type has no defined
  // conversion. A quarter of the range also leaves room for adding a step later.
  const double lim = static_cast<double>(std::numeric_limits<std::int64_t>::max() / 4);
  at = static_cast<std::int64_t>(ticks > lim ? lim : ticks);
  // Frames between requests are dropped only while requests come in steady
  // steps (recording, playback): a slider's uneven jumps would often land
  // on a frame dropped, to be decoded again.
  const std::int64_t step = forward_step(at);
  // Two successive steps must agree. Requests at 0, 333333 and 666667 give steps 0, 333333 and
  // 333334, so the reader is first told of a step at the third.
  reader_.expect_steps(step > 0 && std::llabs(step - last_step_) <= 1 ? step : 0);  // 1: rounding to 100 ns
  last_step_ = step;
  int r = reader_.seek_to(at);
  if (r < 0) return av_failure(error_, r, "cannot fetch frame at " + std::to_string(t) + " s");
  shown_ticks_ = reader_.shown_ticks();
  // At the video's very end, and up to a frame past it, its last frame is
  // on show, as players show it, when the frames do reach that end: a 6:00
  // video at 29.97 fps ends 7 ms before its last sample at 360 s.
  constexpr std::int64_t kMillisecond = 10000;
  // For a 360 s video with frames of 333666 ticks, the window runs from 3599990000 to 3600323666.
  const bool at_end = length_ticks_ > 0 && at >= length_ticks_ - kMillisecond &&
                      at <= length_ticks_ + std::max(kMillisecond, frame_ticks_ - kMillisecond);
  const bool own = reader_.covers(at) || (at_end && reader_.shown_end_ticks() >= length_ticks_ - kMillisecond);
  // The order matters: a time after the last frame is reported as past the end before gaps are
  // considered, and what neither explains counts as a lost frame.
  if (!own) return reader_.at_last_frame() ? kPastLastFrame : reader_.in_gap(at) ? kFrameNotInFile : kFrameMissing;
  return reader_.shown_damaged() ? kFrameMissing : 0;
}

// Often does nothing during playback, because the decode-ahead job has already converted this
// frame. The serial is compared first, so picture_ is read only when converted_ names the current
// frame.
int MediaDet::convert_if_needed(int shown, const Area& a, long width, long height) {
  if (converted_ != reader_.serial() || picture_->width != width || picture_->height != height ||
      picture_->format != picture_format_ || !(converted_area_ == a))
    if (const int r = convert(a, static_cast<int>(width), static_cast<int>(height)); r < 0) return r;
  return shown;
}

// Locating comes first because the area is worked out from the frame found.
int MediaDet::fetch(double t, long width, long height, std::int64_t& at) {
  const int shown = locate(t, at);
  if (shown < 0) return shown;
  return convert_if_needed(shown, converter_.area_for(reader_.frame(), needed_, static_cast<int>(width), static_cast<int>(height), picture_format_),
                           width, height);
}

// After a request at 10000000, one at 10400000 gives 400000. A repeat, a step back or a jump of
// more than a second gives 0.
std::int64_t MediaDet::forward_step(std::int64_t at) const {
  constexpr std::int64_t kLongestStep = 10000000;  // 1 s
  return last_ticks_ >= 0 && at > last_ticks_ && at - last_ticks_ <= kLongestStep ? at - last_ticks_ : 0;
}

void MediaDet::decode_ahead(std::int64_t at) {
  // Requests come in steps forward (playback, recording): decode the next
  // one while this one is used. Only once picture_ has been read: the job writes it.
  if (const std::int64_t step = forward_step(at); decode_ahead_ && step > 0) ahead_.start(at + step);
  // Updated after forward_step has read the old value, and also when no job starts, so that the
  // next request can measure its step.
  last_ticks_ = at;
}
