/*
 * Tests the pixels of the circle's square that lie in the frame and lists those within the radius
 * in row order, so that spans_of can join neighbours into runs.
 */
#include "analysis/region.h"

#include <algorithm>
#include <cmath>

PixelRegion make_region(int width, int height, const Circle& circle) {
  PixelRegion region;
  if (width <= 0 || height <= 0 || !(circle.r > 0)) return region;
  const long x = static_cast<long>(circle.x0);
  const long y = static_cast<long>(circle.y0);
  const double r = circle.r;
  const double cx = x + r, cy = y + r;
  // Only rows and columns inside the frame; the rest of the circle is cut off.
  for (long m = std::max(0L, y); m < height && m < y + 2 * r; ++m) {
    const double dy = m - cy;
    for (long u = std::max(0L, x); u < width && u < x + 2 * r; ++u) {
      const double dx = u - cx;
      // With the corner at 0, 0 and r = 1 the centre is 1, 1: pixel 0, 0 is 1.41 away and left
      // out, the square's other three are kept.
      if (std::sqrt(dx * dx + dy * dy) <= r) {
        const std::int32_t p = static_cast<std::int32_t>(m * width + u);
        region.pixels.push_back(p);
        region.offsets.push_back(3 * p);
      }
    }
  }
  return region;
}
