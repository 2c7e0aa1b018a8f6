#pragma once
// The media detector: opens a video file, tells its streams, length, frame
// rate and frame size, and fetches the frame at any stream time as a
// bottom-up BGR bitmap. Every call returns a status; negative is a failure
// (FFmpeg's error codes), and error() then says why in words.
// Its calls keep the names and the status-and-out-parameter style of the
// detector the window was first written against (put_Filename,
// GetBitmapBits, ...): the window's open and fetch steps follow them one by
// one. The rest of Kavrel reaches it through MediaSource.
#include <memory>
#include <string>

#include "media/av_handles.h"
#include "system/error.h"
#include "media/frame_converter.h"
#include "media/frame_reader.h"
#include "media/prefetcher.h"

// GetBitmapBits filled the bitmap with the last frame, but the time asked
// for lies past the last frame the file really holds (it is cut short).
constexpr int kPastLastFrame = 1;
// GetBitmapBits filled the bitmap with the frame on show at time t, but it is
// not the frame of time t: that one was lost (a damaged packet the decoder
// gave no frame for, so the one before stays past its own length), or the
// decoder flagged it damaged or patched up (concealed).
constexpr int kFrameMissing = 2;

// GetBitmapBits filled the bitmap with the frame before time t: the file
// holds no frame for t (its timeline jumps over it: a camera's dropped
// frames).
constexpr int kFrameNotInFile = 3;

// The header that precedes the pixel rows of a fetched bitmap.
constexpr int kBitmapHeaderBytes = 40;

enum class StreamType { video, audio, other };

struct StreamMediaType {
  bool video_info = false;  // false: the stream gives no frame size
  int width = 0;
  int height = 0;
};

class MediaDet {
 public:
  MediaDet() = default;
  MediaDet(const MediaDet&) = delete;
  MediaDet& operator=(const MediaDet&) = delete;
  // The decode-ahead job uses the members declared after it: it ends first.
  ~MediaDet() { ahead_.wait(); }

  // Whether the next frame of a forward step is decoded on a thread of its
  // own while this one is used (the default); off where every core has a
  // video of its own already.
  void set_decode_ahead(bool on) {
    const Prefetcher::Idle idle(ahead_);
    decode_ahead_ = on;
  }
  int put_Filename(const char* name);
  int get_OutputStreams(long* count);
  int put_CurrentStream(long index);
  // The stream that holds the recording (see FrameReader::best_video_stream).
  int get_VideoStream(long* index);
  int get_StreamType(StreamType* type);
  int get_FrameRate(double* rate);
  int get_StreamLength(double* seconds);
  int get_StreamMediaType(StreamMediaType* type);
  // With `buffer` null: the bytes a bitmap of width x height needs into
  // *size. Otherwise: the frame at stream time t scaled to width x height,
  // a 40-byte header followed by bottom-up rows of exactly width * 3 bytes
  // (no padding to 4 bytes), each pixel blue, green, red; kPastLastFrame
  // when t lies after the frames the file holds.
  int GetBitmapBits(double t, long* size, unsigned char* buffer, long width, long height);
  // The same frame as GetBitmapBits gives, as the top-down RGB image the
  // movement index reads (rows of width * 3 bytes): the bitmap's rows in
  // the other order, red and blue swapped, without the bitmap between.
  int GetFrameRGB(double t, unsigned char* rgb, long width, long height);
  // The stream time of the frame the last fetch gave (seconds), -1 before any.
  double shown_time() const { return shown_ticks_ / 1e7; }
  // The part of the frame image that callers of GetFrameRGB read (headless
  // scoring reads only its circles): only it, with a margin, is converted
  // and copied, and the rest of the image is left as it was. Right and
  // bottom are excluded; an empty area means the whole frame.
  void set_needed_area(int left, int top, int right, int bottom) {
    const Area a{left, top, right, bottom};
    if (a == needed_) return;  // the decode-ahead job only reads it: no wait for the same area
    const Prefetcher::Idle idle(ahead_);
    needed_ = a;
  }
  // Whether a second reader of the file, started anywhere, gives the same
  // frames as this one reading on (false for streams without times).
  bool seeks_exactly() {
    const Prefetcher::Idle idle(ahead_);
    return reader_.seeks_exactly();
  }
  // See FrameReader::keyframe_times.
  std::vector<double> keyframe_times() {
    const Prefetcher::Idle idle(ahead_);
    return reader_.keyframe_times();
  }
  // See FrameReader::ends_cut.
  bool ends_cut() {
    const Prefetcher::Idle idle(ahead_);
    return reader_.ends_cut();
  }
  // The decoder of the current stream, for the record of a run.
  std::string decoder_name() {
    const Prefetcher::Idle idle(ahead_);
    return reader_.decoder_name();
  }

  // The last failure's code and reason.
  const Error& error() {
    const Prefetcher::Idle idle(ahead_);  // the job may be failing just now
    return error_;
  }

 private:
  using Area = FrameConverter::Area;
  AVStream* stream() const;
  // The reader's frame, scaled to width x height in picture_format_: area
  // `a` of it (the converter's area_for, or the whole frame), at its place
  // in picture_, or in `image` (rows `stride` bytes apart) when given.
  int convert(const Area& a, int width, int height, std::uint8_t* image = nullptr, int stride = 0);
  // Seeks to t (`at`, in ticks); the status GetBitmapBits returns.
  int locate(double t, std::int64_t& at);
  // Converts area `a` of the frame into picture_ unless it holds it already; `shown` or a failure.
  int convert_if_needed(int shown, const Area& a, long width, long height);
  // locate, then convert_if_needed.
  int fetch(double t, long width, long height, std::int64_t& at);
  // The step from the last request to `at` when it is one forward of at
  // most a second (playback, recording); 0 otherwise.
  std::int64_t forward_step(std::int64_t at) const;
  // After picture_ has been read: starts decoding the frame one step after `at`.
  void decode_ahead(std::int64_t at);

  FrameReader reader_;
  std::int64_t length_ticks_ = -1;  // the stream's length as get_StreamLength told it
  std::int64_t frame_ticks_ = 0;    // one frame of the stream's rate; 0: not known
  // Taken when a fetch finds its frame: the decode-ahead job moves the reader on after.
  std::int64_t shown_ticks_ = -10000000;
  // Steps forward by the last step after every fetch, ahead of the next
  // request, and converts that frame too. It only decodes forward (never
  // seeks or reopens), and runs only between public calls: each waits for
  // it first (Prefetcher::Idle).
  Prefetcher ahead_{[this](std::int64_t ticks) {
    // Part of a frame is converted when asked for, straight into the caller's image.
    if (reader_.step_forward_to(ticks) >= 0 && reader_.serial() != converted_ && needed_.empty() && picture_)
      convert(Area{0, 0, picture_->width, picture_->height}, picture_->width, picture_->height);
  }};
  std::int64_t last_ticks_ = -1;
  std::int64_t last_step_ = 0;  // forward_step of the last request
  bool decode_ahead_ = true;
  std::uint64_t converted_ = 0;  // the reader's serial of the frame in picture_; 0: none
  Area converted_area_;          // the part of picture_ that holds it
  Area needed_;
  FrameConverter converter_;
  FramePtr picture_;  // the scaler's own output: it may write past a row's end
  int picture_format_ = AV_PIX_FMT_BGR24;     // the last call's: BGR24 for bitmaps, RGB24 for frame images
  Error error_;
  int current_ = -1;
  bool open_ = false;
};

int create_media_det(std::unique_ptr<MediaDet>& out);

