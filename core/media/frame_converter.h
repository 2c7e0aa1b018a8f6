#pragma once
// Turns a decoded frame, or a part of it, into packed RGB or BGR rows: a
// part's pixels are those the whole frame's conversion gives them.
#include <cstdint>
#include <vector>

#include "media/av_handles.h"
#include "system/error.h"

class FrameConverter {
 public:
  // A part of the frame starts and ends on this grid of pixels, coarser
  // than any chroma subsampling and than swscale's widest write.
  static constexpr int kGrid = 16;
  // x0 <= x < x1, y0 <= y < y1; empty: the whole frame.
  struct Area {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    bool operator==(const Area& o) const { return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1; }
  };
  // What is converted of frame f for `needed` of a picture of width x
  // height in pixel format `format`: `needed` widened to the grid and a
  // margin, or the whole picture.
  Area area_for(const AVFrame* f, const Area& needed, int width, int height, int format) const;
  // Converts f, scaled to width x height in `format`: area `a` of it
  // (area_for's, or the whole picture), at its place in `image`, rows
  // `stride` bytes apart.
  int convert(const AVFrame* f, const Area& a, int width, int height, int format, std::uint8_t* image, int stride,
              Error& error);

 private:
  // A scaler kept in `slot`, made again only when its sizes or formats change.
  struct Scaler {
    ScalerPtr context;
    int key[6] = {0, 0, -1, 0, 0, -1};  // source w, h, format; target w, h, format
  };
  SwsContext* scaler_for(Scaler& slot, const AVFrame* f, int source_width, int source_height, int width, int height,
                         int format);

  Scaler scaler_;
  Scaler last_row_scaler_;  // an odd count of rows' last one, on the road of the others
  std::vector<std::uint8_t> last_row_in_[4], last_row_out_;  // that row twice: kept, no allocation per frame
};
