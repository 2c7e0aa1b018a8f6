#include "scoring/still_frame.h"

#include <algorithm>
#include <cmath>

#include "analysis/circle_set.h"
#include "media/media_source.h"
#include "media/still_image.h"

namespace {

const double kPi = std::acos(-1.0);  // M_PI is not standard C++

void put(std::uint8_t* rgb, int width, int height, long x, long y, const std::uint8_t* colour) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  std::uint8_t* p = rgb + (static_cast<std::size_t>(y) * width + x) * 3;
  p[0] = colour[0], p[1] = colour[1], p[2] = colour[2];
}

// A ring of `thickness` pixels inside radius `r` around (cx, cy); `dash`
// > 0 leaves every other `dash` pixels of its length out.
void ring(std::uint8_t* rgb, int width, int height, double cx, double cy, double r, double thickness, double dash,
          const std::uint8_t* colour) {
  if (!(r > 0)) return;
  const long top = static_cast<long>(std::floor(cy - r)), bottom = static_cast<long>(std::ceil(cy + r));
  const long left = static_cast<long>(std::floor(cx - r)), right = static_cast<long>(std::ceil(cx + r));
  for (long y = std::max(0L, top); y <= bottom && y < height; ++y)
    for (long x = std::max(0L, left); x <= right && x < width; ++x) {
      const double d = std::hypot(x - cx, y - cy);
      if (d > r || d <= r - thickness) continue;
      if (dash > 0 && static_cast<long>((std::atan2(y - cy, x - cx) + kPi) * r / dash) % 2) continue;
      put(rgb, width, height, x, y, colour);
    }
}

}  // namespace

void draw_circles(std::uint8_t* rgb, int width, int height, const std::vector<Circle>& circles, std::size_t own,
                  double line) {
  for (std::size_t k = 0; k < circles.size(); ++k) {
    const Circle& c = circles[k];
    // The centre by the circle's own rule: its corner truncated to whole pixels.
    const double cx = std::trunc(c.x0) + c.r, cy = std::trunc(c.y0) + c.r;
    if (k == own) ring(rgb, width, height, cx, cy, ring_outer_radius(c.r), line, 3 * line, kRingRgb);
    ring(rgb, width, height, cx, cy, c.r, line, 0, k == own ? kOwnCircleRgb : kOtherCircleRgb);
  }
}

Error circles_still(const std::string& video, double at, const std::vector<Circle>& circles, std::size_t own,
                    int max_width, std::vector<std::uint8_t>& jpeg) {
  MediaSource m;
  m.decode_ahead = false;
  media_open(m, video.c_str());
  if (!m.detector) return m.failure.ok() ? Error::failed("cannot open " + video) : m.failure;
  const Grab got = fetch_frame(m, at);
  if (got == Grab::failed || m.current.empty()) return Error::failed("no frame at " + std::to_string(at) + " s");
  std::vector<std::uint8_t> rgb(m.current.begin(), m.current.end());
  // Three pixels thick once the picture is scaled down to its width.
  const double line = 3.0 * std::max(1.0, static_cast<double>(m.width) / max_width);
  draw_circles(rgb.data(), m.width, m.height, circles, own, line);
  return encode_jpeg(rgb.data(), m.width, m.height, max_width, jpeg);
}
