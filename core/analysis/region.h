#pragma once
#include <cstdint>
#include <vector>

#include "analysis/setting.h"

// The circle's defaults; the window's controls reach the 640 x 480 view,
// and with a video open its frame.
constexpr Setting kCircleX0{0, 640, 166};
constexpr Setting kCircleY0{0, 480, 96};
constexpr Setting kCircleR{0, 320, 190};

// The circle laid over the animal: top-left corner of its square and radius.
struct Circle {
  double x0 = kCircleX0.initial;
  double y0 = kCircleY0.initial;
  double r = kCircleR.initial;
  bool operator==(const Circle& o) const { return x0 == o.x0 && y0 == o.y0 && r == o.r; }
  bool operator!=(const Circle& o) const { return !(*this == o); }
};

// The circle's pixels inside a width x height frame, row by row from the
// top, left to right: as pixel indices and as byte offsets (3 per pixel).
struct PixelRegion {
  std::vector<std::int32_t> pixels;
  std::vector<std::int32_t> offsets;
};

// X0 and Y0 are truncated to whole pixels, R is used as given; the boundary
// belongs to the circle. Pixels outside the frame are left out.
PixelRegion make_region(int width, int height, const Circle& circle);
