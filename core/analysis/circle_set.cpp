#include "analysis/circle_set.h"

#include <algorithm>
#include <utility>

namespace {
MeasuredCircle measured(const PixelRegion& r) {
  MeasuredCircle c;
  c.spans = spans_of(r.offsets);
  c.count = static_cast<std::int32_t>(r.pixels.size());
  return c;
}
}  // namespace

void make_circle_set(CircleSet& s, int width, int height, const Circle& first, bool shown) {
  s = CircleSet();
  s.width = width;
  s.height = height;
  s.difference.assign(shown && width > 0 && height > 0 ? static_cast<std::size_t>(width) * height * 3 : 0, 0);
  s.circles.resize(1);
  set_first_circle(s, first);
}

void set_first_circle(CircleSet& s, const Circle& circle) {
  // The difference image outside the circle stays as cleared here.
  std::fill(s.difference.begin(), s.difference.end(), 0);
  PixelRegion r = make_region(s.width, s.height, circle);
  if (s.circles.empty()) s.circles.resize(1);
  s.circles[0] = measured(r);
  s.region_offsets = std::move(r.offsets);
  s.region_pixels = std::move(r.pixels);
}

void add_circle(CircleSet& s, const Circle& circle) {
  s.circles.push_back(measured(make_region(s.width, s.height, circle)));
}

void measure_circles(CircleSet& s, const std::uint8_t* current, const std::uint8_t* previous) {
  for (std::size_t k = 0; k < s.circles.size(); ++k) {
    MeasuredCircle& c = s.circles[k];
    std::uint8_t* difference = k == 0 && !s.difference.empty() ? s.difference.data() : nullptr;
    c.movement_index = measure_change(current, previous, difference, c.spans, c.count);
  }
}

PixelArea circles_area(const CircleSet& s) {
  const int row = s.width * 3;
  PixelArea a{s.width, s.height, 0, 0};
  for (const MeasuredCircle& c : s.circles)
    for (const Span& span : c.spans) {
      const int y = span.offset / row, x = span.offset % row / 3;
      a.x0 = std::min(a.x0, x);
      a.x1 = std::max(a.x1, x + span.bytes / 3);
      a.y0 = std::min(a.y0, y);
      a.y1 = std::max(a.y1, y + 1);
    }
  if (a.x1 <= a.x0 || a.y1 <= a.y0) return PixelArea();
  return a;
}
