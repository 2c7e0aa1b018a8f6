#pragma once
// The circles a video is scored in, measured between two frames: the
// first is the window's (the view draws its pixels, and it keeps a
// difference image when one is shown), any others further animals of the
// same video, measured from the same frames.
#include <cstdint>
#include <vector>

#include "analysis/measure.h"
#include "analysis/movement_index.h"
#include "analysis/region.h"

struct MeasuredCircle {
  std::vector<Span> spans;      // its pixels in the frame, as runs along rows
  // For the circle check, on every kCheckRows-th row: the circle's pixels,
  // and those of a ring just outside it.
  std::vector<Span> check_inside, check_ring;
  std::int32_t count = 0;       // how many pixels those are
  // Between the last two frames measured: the number of `measure`.
  double movement_index = 0.0;
  Measure measure = Measure::index;
  double scale = 0;  // a measure scaled by the swimming: its scale (> 0); otherwise 0
};

// Has `c` measured by `m` from now on, with `scale` where `m` is scaled by
// the animal's swimming. Such a measure without its scale (0) has no number
// yet: the index is measured in its place, for the view.
void measure_by(MeasuredCircle& c, Measure m, double scale);

struct CircleSet {
  int width = 0, height = 0;  // of the frames measured
  // The first circle's pixels as pixel indices and byte offsets.
  std::vector<std::int32_t> region_offsets;
  std::vector<std::int32_t> region_pixels;
  std::vector<MeasuredCircle> circles;   // one at least, once made
  std::vector<std::uint8_t> difference;  // the first circle's change; empty when nothing shows it

  double movement_index() const { return circles.empty() ? 0.0 : circles[0].movement_index; }
  std::int32_t region_count() const { return circles.empty() ? 0 : circles[0].count; }
};

// Makes the set for frames of width x height with `first` as its one
// circle, with a difference image of the frame's size when `shown`.
void make_circle_set(CircleSet& s, int width, int height, const Circle& first, bool shown);
// Puts `circle` in place of the first (the window's controls moved it); the
// difference image is cleared.
void set_first_circle(CircleSet& s, const Circle& circle);
// Adds a further circle.
void add_circle(CircleSet& s, const Circle& circle);
// Measures every circle between two whole frames of the set's size.
void measure_circles(CircleSet& s, const std::uint8_t* current, const std::uint8_t* previous);

// The ring of the circle check: its width, a share of the radius (at least
// kRingLeast pixels): near enough that an animal leaving the circle is
// in it, narrow enough to stay off a neighbour's cylinder.
constexpr double kRingWidth = 0.15;
constexpr double kRingLeast = 3;
// The ring's outer radius for a circle of radius `r`.
inline double ring_outer_radius(double r) { return r + (kRingWidth * r > kRingLeast ? kRingWidth * r : kRingLeast); }
// Every how many samples a recording checks its circles (a second's), and
// on every how many rows: enough for an animal's body, a small part of the
// recording's work.
constexpr int kCheckEvery = 10;
constexpr int kCheckRows = 4;

// Pixels that moved inside a circle and in its ring, between two frames.
struct CircleCheckCount {
  std::uint64_t inside = 0, ring = 0;
  CircleCheckCount& operator+=(const CircleCheckCount& o) {
    inside += o.inside;
    ring += o.ring;
    return *this;
  }
};
// Counts them for every circle of the set into `out` (one per circle).
void check_circles(const CircleSet& s, const std::uint8_t* current, const std::uint8_t* previous,
                   CircleCheckCount* out);
// The share of the moved pixels that lay in the ring; negative when too
// few moved to tell.
double outside_share(const CircleCheckCount& c);

// The smallest rectangle of pixels holding every circle's pixels and, with
// `with_ring`, its check's ring (x1, y1 past its edge); a set without
// pixels gives the top-left pixel.
struct PixelArea {
  int x0 = 0, y0 = 0, x1 = 1, y1 = 1;
};
PixelArea circles_area(const CircleSet& s, bool with_ring);
// Whether sample i of a recording (-1: the frame before its first) is read
// by the circle check: a checked sample and the one before it.
inline bool ring_read(long i) { return (i + 1) % kCheckEvery <= 1; }
