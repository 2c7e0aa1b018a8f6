#include "media/frame_converter.h"

#include <algorithm>
#include <cstdlib>

#include "media/av_error.h"

extern "C" {
#include <libavutil/pixdesc.h>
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
SwsContext* FrameConverter::scaler_for(Scaler& slot, const AVFrame* f, int source_width, int source_height, int width,
                                       int height, int format) {
  const int key[6] = {source_width, source_height, f->format, width, height, format};
  if (slot.context && std::equal(key, key + 6, slot.key)) return slot.context.get();
  bool full_range = f->color_range == AVCOL_RANGE_JPEG;
  const AVPixelFormat src = plain_format(static_cast<AVPixelFormat>(f->format), &full_range);
  slot.context.reset(sws_getContext(source_width, source_height, src, width, height,
                                    static_cast<AVPixelFormat>(format), SWS_BICUBIC, nullptr, nullptr,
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

FrameConverter::Area FrameConverter::area_for(const AVFrame* f, const Area& needed, int width, int height,
                                             int format) const {
  const Area whole{0, 0, width, height};
  // Only frame images of the frame's own size: no scaling, so a pixel
  // depends on its neighbourhood alone, never on where the picture ends.
  if (needed.empty() || format != AV_PIX_FMT_RGB24 || f->width != width || f->height != height) return whole;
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
  const Area a{down(needed.x0), down(needed.y0), up(needed.x1, width), up(needed.y1, height)};
  return a.empty() ? whole : a;
}

int FrameConverter::convert(const AVFrame* f, const Area& a, int width, int height, int format, std::uint8_t* image,
                            int stride, Error& error) {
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
    s = scaled ? scaler_for(scaler_, f, f->width, f->height, width, height, format)
               : scaler_for(scaler_, f, columns, paired_rows, columns, paired_rows, format);
    if (!s) return av_failure(error, AVERROR(EINVAL), "cannot convert this pixel format");
  }
  SwsContext* last = last_row_apart ? scaler_for(last_row_scaler_, f, columns, 2, columns, 2, format) : nullptr;
  if (last_row_apart && !last) return av_failure(error, AVERROR(EINVAL), "cannot convert this pixel format");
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
      return av_failure(error, AVERROR(EINVAL), "cannot convert frame");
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
      return av_failure(error, AVERROR(EINVAL), "cannot convert frame");
    std::copy_n(last_row_out_.data(), static_cast<std::size_t>(columns) * 3,
                target + static_cast<std::ptrdiff_t>(rows - 1) * stride);
  }
  return 0;
}

