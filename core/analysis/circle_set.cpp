/*
 * Turns each circle into runs of pixel bytes once, so that later frame comparisons walk only those
 * runs. Making the set or replacing its first circle rebuilds the runs, and measure_by then picks
 * the number each circle reports. Measuring stores that number in the circle, while the check
 * leaves the set untouched and hands its counts to the caller, who can turn them into a share with
 * outside_share.
 */
#include "analysis/circle_set.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
// Fewer moved pixels than this over a whole recording tell nothing.
constexpr std::uint64_t kCheckLeast = 200;

// The circle's pixels and its ring's, on every kCheckRows-th row, by the circle's
// own rule (corner truncated, boundary inside).
void check_spans(int width, int height, const Circle& circle, MeasuredCircle& c) {
  // The negated test also rejects a radius that is not a number; the check spans then stay empty.
  if (width <= 0 || height <= 0 || !(circle.r > 0)) return;
  const long x = static_cast<long>(circle.x0), y = static_cast<long>(circle.y0);
  const double r = circle.r, outer = ring_outer_radius(r);
  const double cx = x + r, cy = y + r;
  std::vector<std::int32_t> inside, ring;
  // Clamping to the frame keeps offsets valid for circles that hang over an edge. With a radius of
  // 10 the ring reaches 13, since 15 % would be only 1.5 pixels; with 40 it reaches 46.
  for (long m = std::max(0L, static_cast<long>(std::floor(cy - outer))); m < height && m <= cy + outer; ++m) {
    if (m % kCheckRows) continue;
    for (long u = std::max(0L, static_cast<long>(std::floor(cx - outer))); u < width && u <= cx + outer; ++u) {
      const double d = std::hypot(u - cx, m - cy);
      if (d > outer) continue;
      (d <= r ? inside : ring).push_back(static_cast<std::int32_t>(3 * (m * width + u)));
    }
  }
  c.check_inside = spans_of(inside);
  c.check_ring = spans_of(ring);
}

MeasuredCircle measured(int width, int height, const Circle& circle, const PixelRegion& r) {
  MeasuredCircle c;
  c.spans = spans_of(r.offsets);
  c.count = static_cast<std::int32_t>(r.pixels.size());
  check_spans(width, height, circle, c);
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
  // Must come before the moves below, because it reads the region's offsets and pixel count.
  s.circles[0] = measured(s.width, s.height, circle, r);
  s.region_offsets = std::move(r.offsets);
  s.region_pixels = std::move(r.pixels);
}

void add_circle(CircleSet& s, const Circle& circle) {
  s.circles.push_back(measured(s.width, s.height, circle, make_region(s.width, s.height, circle)));
}

void measure_by(MeasuredCircle& c, Measure m, double scale) {
  // Negating the comparison makes a scale that is not a number count as missing too.
  const bool unscaled = describe(m).scaled_by_swimming && !(scale > 0);
  c.measure = unscaled ? Measure::index : m;
  c.scale = describe(c.measure).scaled_by_swimming ? scale : 0;
}

void measure_circles(CircleSet& s, const std::uint8_t* current, const std::uint8_t* previous) {
  for (std::size_t k = 0; k < s.circles.size(); ++k) {
    MeasuredCircle& c = s.circles[k];
    // Only the first circle may write the image; the others get null even when one is shown.
    std::uint8_t* difference = k == 0 && !s.difference.empty() ? s.difference.data() : nullptr;
    switch (c.measure) {
      case Measure::index:
        c.movement_index = measure_change(current, previous, difference, c.spans, c.count);
        break;
      case Measure::relative:
        if (difference) measure_change(current, previous, difference, c.spans, c.count);  // the image it draws
        c.movement_index = moved_pixels(current, previous, c.spans) / c.scale;
        break;
    }
  }
}

void check_circles(const CircleSet& s, const std::uint8_t* current, const std::uint8_t* previous,
                   CircleCheckCount* out) {
  // Apart for the circle and its ring, so that one pass over the pixels
  // gives both the level (from their sum) and each one's count above it.
  std::uint32_t inside[kPixelChanges], ring[kPixelChanges], both[kPixelChanges];
  for (std::size_t k = 0; k < s.circles.size(); ++k) {
    const MeasuredCircle& c = s.circles[k];
    // The tables are reused, so without clearing them a circle would inherit the counts of the one
    // before it.
    std::fill(inside, inside + kPixelChanges, 0u);
    std::fill(ring, ring + kPixelChanges, 0u);
    add_changes(current, previous, c.check_inside, inside);
    add_changes(current, previous, c.check_ring, ring);
    std::uint64_t looked = 0;
    for (int v = 0; v < kPixelChanges; ++v) {
      both[v] = inside[v] + ring[v];
      looked += both[v];
    }
    // One level from the pooled counts serves both areas, which keeps their two results
    // comparable.
    const int level = moved_level(both, looked);
    out[k].inside = changed_above(inside, level);
    out[k].ring = changed_above(ring, level);
  }
}

double outside_share(const CircleCheckCount& c) {
  const std::uint64_t all = c.inside + c.ring;
  // 150 inside and 50 in the ring just reach the minimum and give 0.25; one pixel fewer gives -1.
  return all < kCheckLeast ? -1.0 : static_cast<double>(c.ring) / static_cast<double>(all);
}

PixelArea circles_area(const CircleSet& s, bool with_ring) {
  const int row = s.width * 3;
  // Starts inside out, so the first span replaces all four edges.
  PixelArea a{s.width, s.height, 0, 0};
  const auto take = [&](const std::vector<Span>& spans) {
    for (const Span& span : spans) {
      // In a frame 100 wide a row has 300 bytes, so offset 615 is row 2, column 5. A span must not
      // run past its row's end.
      const int y = span.offset / row, x = span.offset % row / 3;
      a.x0 = std::min(a.x0, x);
      a.x1 = std::max(a.x1, x + span.bytes / 3);
      a.y0 = std::min(a.y0, y);
      a.y1 = std::max(a.y1, y + 1);
    }
  };
  for (const MeasuredCircle& c : s.circles) {
    take(c.spans);
    if (with_ring) take(c.check_ring);
  }
  // Still inside out when no span was taken.
  if (a.x1 <= a.x0 || a.y1 <= a.y0) return PixelArea();
  return a;
}
