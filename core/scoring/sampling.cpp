/*
 * Opens the video first because the circles are made for its width and height, then limits
 * conversion to the area they cover.
 */
#include "scoring/sampling.h"

void open_with_circles(MediaSource& m, CircleSet& set, const char* name, const std::vector<Circle>& circles) {
  media_open(m, name);
  make_circle_set(set, m.width, m.height, circles.empty() ? Circle() : circles[0], m.whole_frame);
  for (std::size_t k = 1; k < circles.size(); ++k) add_circle(set, circles[k]);
  limit_to_circles(m, set);
}

void limit_to_circles(MediaSource& m, const CircleSet& set) {
  const PixelArea a = circles_area(set, false), ring = circles_area(set, true);
  media_limit_area(m, FramePart{a.x0, a.y0, a.x1, a.y1}, FramePart{ring.x0, ring.y0, ring.x1, ring.y1});
}

Grab grab_frame(MediaSource& m, CircleSet& set, double t, bool with_ring) {
  const Grab got = fetch_frame(m, t, with_ring);
  // After a failed fetch, or with a frame of another size than the set was made for, nothing is
  // measured; the fetch's result is returned either way.
  if (got != Grab::failed && set.width == m.width && set.height == m.height)
    measure_circles(set, m.current.data(), m.previous.data());
  return got;
}
