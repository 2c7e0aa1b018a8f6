/*
 * Opens a video through a MediaDet, keeps the stream's facts and frame buffers in a MediaSource,
 * and fetches frames into them by stream time. media_open must succeed first, since fetch_frame
 * gives up without a detector or a positive frame size. The detector writes each frame straight
 * into the current image as top-down RGB. A negative status from the detector goes through report,
 * which stores it with its reason and tells the failure hook.
 */
#include "media/media_source.h"

#include <algorithm>
#include <utility>

#include "media/media_det.h"
#include "system/failure_hook.h"

// Defaulted here and not in the header, because destroying or replacing the unique_ptr needs
// MediaDet complete.
MediaSource::MediaSource() = default;
MediaSource::~MediaSource() = default;
MediaSource::MediaSource(MediaSource&&) noexcept = default;
MediaSource& MediaSource::operator=(MediaSource&&) noexcept = default;

std::vector<double> media_keyframe_times(MediaSource& m) {
  return m.detector ? m.detector->keyframe_times() : std::vector<double>();
}
std::string media_decoder(MediaSource& m) { return m.detector ? m.detector->decoder_name() : std::string(); }
bool media_seeks_exactly(MediaSource& m) { return m.detector && m.detector->seeks_exactly(); }

namespace {

// Reads the reason from the detector, so it has to run before a failing detector is reset.
void report(MediaSource& m, int status) {
  m.status = status;
  m.failure = m.detector ? m.detector->error() : Error(status, "cannot create media detector");
  tell_failure(m.file, m.failure);
}

}  // namespace

std::vector<std::int32_t> make_conversion(int width, int height) {
  std::vector<std::int32_t> table;
  if (width <= 0 || height <= 0) return table;
  table.resize(static_cast<std::size_t>(width) * height * 3);
  std::size_t i = 0;
  // Entry i is the offset, within the pixel rows after the header, of the byte that belongs at i
  // in the RGB image. For 2 x 2 the first three entries are 8, 7, 6: the top left pixel lies in
  // the bitmap's second row, its red byte last.
  for (int j = 0; j < height; ++j)
    for (int k = 0; k < width; ++k)
      for (int c = 0; c < 3; ++c) table[i++] = ((height - 1 - j) * width + k) * 3 + (2 - c);
  return table;
}

void media_limit_area(MediaSource& m, const FramePart& part, const FramePart& wide) {
  m.part = part;
  m.wide_part = wide;
}

void media_open(MediaSource& m, const char* name) {
  m.file = name ? name : "";
  m.part = m.wide_part = FramePart();
  m.cut = false;
  m.detector.reset();
  int s = create_media_det(m.detector);
  m.status = s;
  if (s < 0) return report(m, s);
  MediaDet& d = *m.detector;
  d.set_decode_ahead(m.decode_ahead);
  if ((s = d.put_Filename(name)) < 0) {
    report(m, s);
    m.detector.reset();
    return;
  }
  long streams = 0;
  s = d.get_OutputStreams(&streams);
  m.stream_count = static_cast<std::int32_t>(streams);
  if (s < 0) return report(m, s);
  long video = 0;
  if ((s = d.get_VideoStream(&video)) < 0 || (s = d.put_CurrentStream(video)) < 0) return report(m, s);
  if ((s = d.get_FrameRate(&m.frame_rate)) < 0) return report(m, s);
  double length = 0.0;
  s = d.get_StreamLength(&length);
  m.length = length;
  m.cut = d.ends_cut();
  if (s < 0) return report(m, s);
  StreamMediaType type;
  if ((s = d.get_StreamMediaType(&type)) < 0) return report(m, s);
  // The new size is taken only together with buffers of that size, so the
  // view and a grab never see a size the arrays were not made for.
  const int width = type.video_info ? type.width : m.width;
  const int height = type.video_info ? type.height : m.height;
  long raw_size = 0;
  // A null buffer asks only for the byte count, header included: 640 x 480 gives 40 + 921600 =
  // 921640.
  s = d.GetBitmapBits(24.0, &raw_size, nullptr, width, height);
  if (s < 0) return report(m, s);
  m.status = s;

  m.width = width;
  m.height = height;
  m.raw_size = static_cast<std::int32_t>(raw_size);
  m.frame_bytes = height * width * 3;
  m.current = FrameBytes(static_cast<std::size_t>(m.frame_bytes));
  m.previous = FrameBytes(static_cast<std::size_t>(m.frame_bytes));
  // Headless scoring shows nothing: no bitmap or table.
  const bool shown = m.whole_frame;
  m.raw.assign(shown ? static_cast<std::size_t>(raw_size) : 0, 0);
  // Points into raw, so it must be set again whenever raw is resized.
  m.bits = shown ? m.raw.data() + kBitmapHeaderBytes : nullptr;
  m.conversion = shown ? make_conversion(width, height) : std::vector<std::int32_t>();
}

// Moving a fresh source over the old one destroys its detector, whose destructor waits for the
// decode-ahead job.
void media_close(MediaSource& m) {
  MediaSource closed;
  closed.decode_ahead = m.decode_ahead;
  closed.whole_frame = m.whole_frame;
  closed.status = m.status;
  closed.file = std::move(m.file);
  closed.failure = std::move(m.failure);
  m = std::move(closed);
}

Grab fetch_frame(MediaSource& m, double t, bool wide) {
  if (!m.detector || m.frame_bytes <= 0) return Grab::failed;
  if (!m.whole_frame) {
    const FramePart& p = wide ? m.wide_part : m.part;
    m.detector->set_needed_area(p.x0, p.y0, p.x1, p.y1);
  }
  // Straight into the frame image: the bytes the bitmap and the conversion
  // table give (make_conversion), without either pass. The last frame
  // becomes the previous one by a swap, not a copy; a failed fetch swaps back.
  std::swap(m.current, m.previous);
  int s = m.detector->GetFrameRGB(t, m.current.data(), m.width, m.height);
  m.status = s;
  if (s < 0) {
    std::swap(m.current, m.previous);
    report(m, s);
    return Grab::failed;
  }
  m.frame_time = m.detector->shown_time();
  // Positive statuses still filled the image, so they are passed on as a Grab value without a
  // report.
  switch (s) {
    case kPastLastFrame: return Grab::past_last_frame;
    case kFrameMissing: return Grab::frame_missing;
    case kFrameNotInFile: return Grab::not_in_file;
    default: return Grab::ok;
  }
}
