#pragma once
// The open video: the detector, the stream's facts, the frame buffers,
// the region and the latest movement index.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/movement_index.h"
#include "analysis/region.h"
#include "media/media_det.h"
#include "system/error.h"

struct MediaSource {
  std::int32_t status = 0;
  std::unique_ptr<MediaDet> detector;
  std::int32_t stream_count = 0;
  double frame_rate = 0.0;
  double length = 0.0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t raw_size = 0;
  std::int32_t frame_bytes = 0;
  double movement_index = 0.0;
  double frame_time = -1.0;  // stream time of the frame in `current`; -1: none
  std::vector<std::uint8_t> raw;
  const std::uint8_t* bits = nullptr;
  std::vector<std::uint8_t> current;
  std::vector<std::uint8_t> previous;
  std::vector<std::uint8_t> difference;
  std::vector<std::int32_t> conversion;
  std::vector<std::int32_t> region_offsets;
  std::vector<std::int32_t> region_pixels;
  std::int32_t region_count = 0;
  std::vector<Span> region_spans;  // region_offsets as runs along rows
  int decoder_threads = 0;  // for the next media_open; 0: chosen by codec
  bool decode_ahead = true; // for the next media_open: see MediaDet::set_decode_ahead
  // false (headless scoring, set before media_open): only the regions' part
  // of `current` follows the frame, and there is no bitmap (`raw`, `bits`),
  // difference image or conversion table: nothing reads them.
  bool whole_frame = true;
  std::string file;   // the name last given to media_open, for messages
  Error failure;     // the last failing call: its code and why

  // Further circles, measured on every grab from the same frame and the
  // same previous frame (several animals in one video).
  struct ExtraRegion {
    std::vector<Span> spans;
    std::int32_t count = 0;
    double movement_index = 0.0;
  };
  std::vector<ExtraRegion> extra_regions;  // no difference image of their own
};

// Opens `name` (relative to the working directory) and, when every step
// succeeds, sizes the buffers and builds the region for `circle`.
// Each failing call is told to the failure hook, with the file's name.
void media_open(MediaSource& m, const char* name, const Circle& circle);

enum class Grab {
  ok,
  failed,           // nothing fetched: the frame and the movement index are as before
  past_last_frame,  // t lies after the frames the file holds: `current` is its last frame
  frame_missing,    // the frame of time t was lost: `current` is the one before it, meant to have ended
};

// Forgets the open video: no detector, no frame, no size. The settings for
// the next media_open and what the last failure was stay.
void media_close(MediaSource& m);

// Fetches the frame at stream time t into `current` and measures the
// movement index. Does nothing without a detector or frame buffers.
Grab grab_frame(MediaSource& m, double t);

// The table that turns a bottom-up BGR bitmap into a top-down RGB image.
std::vector<std::int32_t> make_conversion(int width, int height);

// Adds a further circle for the open video (see extra_regions).
void add_region(MediaSource& m, const Circle& circle);

// Rebuilds the region lists of `circle` for the current frame size (the
// window's build_region reads the circle from its controls).
void make_region_lists(MediaSource& m, const Circle& circle);
