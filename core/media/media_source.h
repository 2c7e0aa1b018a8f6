#pragma once
// The open video: the detector, the stream's facts and the frame buffers.
// It hands frames; what is measured on them is the analysis's.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "system/error.h"
#include "system/zeroed_pages.h"

// The detector's inside stays in media/: a change there rebuilds no caller.
class MediaDet;

// A rectangle of the frame: x0 <= x < x1, y0 <= y < y1; empty: the whole frame.
struct FramePart {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// A frame image: headless scoring writes only its circles' part, and the
// rest takes no memory (a 1920 x 1080 image is 6 MB, and each of the
// cores' stretches holds two).
using FrameBytes = std::vector<std::uint8_t, ZeroedPages<std::uint8_t>>;

struct MediaSource {
  MediaSource();
  ~MediaSource();
  MediaSource(MediaSource&&) noexcept;
  MediaSource& operator=(MediaSource&&) noexcept;
  std::int32_t status = 0;
  std::unique_ptr<MediaDet> detector;
  std::int32_t stream_count = 0;
  double frame_rate = 0.0;
  double length = 0.0;
  bool cut = false;  // the file was cut inside a frame: `length` is where the cut fell
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t raw_size = 0;
  std::int32_t frame_bytes = 0;
  double frame_time = -1.0;  // stream time of the frame in `current`; -1: none
  std::vector<std::uint8_t> raw;
  const std::uint8_t* bits = nullptr;
  FrameBytes current;
  FrameBytes previous;
  std::vector<std::int32_t> conversion;
  bool decode_ahead = true; // for the next media_open: see MediaDet::set_decode_ahead
  // false (headless scoring, set before media_open): only the part of
  // `current` given to media_limit_area follows the frame, and there is no
  // bitmap (`raw`, `bits`) or conversion table: nothing reads them.
  bool whole_frame = true;
  // Headless, the parts media_limit_area gave: one for every fetch, a wider
  // one for the fetches that ask for it.
  FramePart part, wide_part;
  std::string file;   // the name last given to media_open, for messages
  Error failure;     // the last failing call: its code and why
};

// Opens `name` (relative to the working directory) and, when every step
// succeeds, sizes the buffers. Each failing call is told to the failure
// hook, with the file's name.
void media_open(MediaSource& m, const char* name);

// Headless: only `part` of `current` is wanted (the circles'), and `wide`
// on the fetches that ask for it; the rest is not converted. Nothing with
// the whole frame. A new media_open forgets them.
void media_limit_area(MediaSource& m, const FramePart& part, const FramePart& wide);

enum class Grab {
  ok,
  failed,           // nothing fetched: the frames are as before
  past_last_frame,  // t lies after the frames the file holds: `current` is its last frame
  frame_missing,    // the frame of time t was lost: `current` is the one before it, meant to have ended
  not_in_file,      // the file holds no frame for t (a camera dropped it): `current` is the one before
};

// Forgets the open video: no detector, no frame, no size. The settings for
// the next media_open and what the last failure was stay.
void media_close(MediaSource& m);

// Fetches the frame at stream time t into `current`, the frame before it
// becoming `previous`. Does nothing without a detector or frame buffers.
// Headless, converts the wide part when `wide`, the other otherwise.
Grab fetch_frame(MediaSource& m, double t, bool wide = true);

// The table that turns a bottom-up BGR bitmap into a top-down RGB image.
std::vector<std::int32_t> make_conversion(int width, int height);

// What the open video's detector tells about its stream (nothing without one).
// Stream times of the keyframes its index lists: see FrameReader::keyframe_times.
std::vector<double> media_keyframe_times(MediaSource& m);
// The decoder's name, for the record of a run.
std::string media_decoder(MediaSource& m);
// Whether a second source of the file, started anywhere, gives the same frames.
bool media_seeks_exactly(MediaSource& m);

// The FFmpeg this program runs with (not the one it was built with), as
// "FFmpeg <version> (libavcodec <a.b.c>)".
std::string ffmpeg_version();
