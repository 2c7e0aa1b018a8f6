/*
 * Simulates swimming animals from a seed and renders them to video, with the true positions
 * computable at any time. The scene maker draws cylinders, path parameters and a timetable of
 * bouts; the position function turns clock time into swimming time and feeds it to sums of sines.
 * The renderer paints a fixed background once, then for each frame adds ripple, noise and animals
 * and pipes the result to ffmpeg. Because the renderer and the enclosing-circle function ask the
 * same position function, expected values match what was drawn.
 */
#include "swim_scene.h"

#include "support/fixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>

namespace {
constexpr double kPi = 3.14159265358979323846;
// Gray levels: the animal is darker than the ground, and the water far lighter than both.
constexpr int kGround = 50, kWater = 190, kAnimal = 35;

// Swimming time at time t: floating bouts add almost none.
double swum(const SwimAnimal& a, double t) {
  double before = 0, at = 0;
  for (std::size_t i = 0; i < a.bout_end.size(); ++i) {
    const bool swimming = i % 2 == 0;
    // Counts back from the end of the bout holding t. With bouts ending at 10 s and 15 s and
    // swimming times 10 and 10.1, t = 12 gives 10.1 - 3 * 0.02 = 10.04.
    if (t <= a.bout_end[i]) return a.bout_time[i] - (a.bout_end[i] - t) * (swimming ? 1.0 : 0.02);
    before = a.bout_end[i];
    at = a.bout_time[i];
  }
  // Past the last bout, or with no bouts at all, time counts as swimming at full rate.
  return at + (t - before);
}
}  // namespace

void SwimScene::where(int k, double t, double& x, double& y) const {
  const SwimAnimal& a = animals[static_cast<std::size_t>(k)];
  const double s = swum(a, t);
  // The weights add up to 1, which keeps dx and dy each within -1 to 1.
  double dx = 0.65 * std::sin(a.speed[0] * s + a.phase[0]) + 0.35 * std::sin(a.speed[1] * s + a.phase[1]);
  double dy = 0.65 * std::sin(a.speed[1] * s + a.phase[2]) + 0.35 * std::sin(a.speed[0] * 1.3 * s + a.phase[3]);
  const double n = std::hypot(dx, dy);
  // Pulls the corners of that square back onto the unit circle, so the path stays within `range`
  // of the cylinder's centre, apart from the bob.
  if (n > 1) dx /= n, dy /= n;
  // Floating, it still bobs a little.
  const double bob = 0.6 * std::sin(2 * kPi * 0.7 * t + a.phase[0]);
  x = a.cx + a.range * dx;
  y = a.cy + a.range * dy + bob;
}

double SwimScene::floating(int k, double t0, double t1) const {
  const SwimAnimal& a = animals[static_cast<std::size_t>(k)];
  double floated = 0, from = 0;
  // `from` trails one bout behind, so it is the start of bout i; odd bouts float. With ends 10, 15
  // and 25, the span 12 to 30 overlaps the floating bout by 15 - 12 = 3 s.
  for (std::size_t i = 0; i < a.bout_end.size() && from < t1; from = a.bout_end[i++])
    if (i % 2 == 1) floated += std::max(0.0, std::min(t1, a.bout_end[i]) - std::max(t0, from));
  return floated;
}

SwimScene make_swim_scene(int width, int height, int count, unsigned seed, double body) {
  SwimScene s;
  s.width = width;
  s.height = height;
  s.seed = seed;
  // Every random value comes from this one generator in a fixed order: adding or moving a draw
  // changes every scene drawn after it.
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  const double slot = static_cast<double>(width) / count;
  const double cylinder = std::min(slot * 0.42, height * 0.4) * (0.75 + 0.2 * u(rng));
  for (int k = 0; k < count; ++k) {
    SwimAnimal a;
    a.cylinder = cylinder;
    // Shifts the cylinder sideways yet leaves 2 pixels to the slot's edge. A slot of 160 and a
    // radius of 57 allow 80 - 57 - 2 = 21 pixels either way.
    a.cx = slot * (k + 0.5) + (slot / 2 - cylinder - 2) * (2 * u(rng) - 1);
    a.cy = cylinder + 2 + (height - 2 * cylinder - 4) * u(rng);
    a.body = cylinder * (0.16 + 0.06 * u(rng)) * body;
    // At most 0.9 of the room left beside the body, less 3 pixels, so a body of normal scale stays
    // inside the cylinder even with the bob.
    a.range = (cylinder - a.body - 3) * (0.5 + 0.4 * u(rng));
    for (double& p : a.phase) p = 2 * kPi * u(rng);
    a.speed[0] = 2 * kPi / (6 + 6 * u(rng));
    a.speed[1] = 2 * kPi / (9 + 8 * u(rng));
    double t = 0, at = 0;
    for (int i = 0; t < 1000; ++i) {
      // Animals swim hardest in the first two minutes, and float longer later.
      const bool early = t < 120;
      const double length = i % 2 == 0 ? (early ? 8 + 10 * u(rng) : 3 + 8 * u(rng))
                                       : (early ? 1 + 3 * u(rng) : 4 + 14 * u(rng));
      // The 0.02 must equal the floating rate in swum(), or the path would jump where bouts meet.
      at += i % 2 == 0 ? length : length * 0.02;
      t += length;
      a.bout_end.push_back(t);
      a.bout_time.push_back(at);
    }
    s.animals.push_back(a);
  }
  return s;
}

bool write_swim_video(const std::string& path, const SwimScene& s, double seconds, int fps,
                      const std::vector<int>& shown) {
  const int w = s.width, h = s.height;
  // What never moves: ground, water, a reflection on each cylinder.
  std::vector<std::uint8_t> still(static_cast<std::size_t>(w) * h * 3, kGround);
  std::vector<std::uint8_t> water(static_cast<std::size_t>(w) * h, 0);
  std::vector<std::uint8_t> ripple_phase(static_cast<std::size_t>(w) * h, 0);
  for (const SwimAnimal& a : s.animals) {
    const double rx = a.cx + a.cylinder * 0.45, ry = a.cy - a.cylinder * 0.5;
    for (int y = std::max(0, int(a.cy - a.cylinder)); y < std::min(h, int(a.cy + a.cylinder) + 1); ++y)
      for (int x = std::max(0, int(a.cx - a.cylinder)); x < std::min(w, int(a.cx + a.cylinder) + 1); ++x) {
        if (std::hypot(x - a.cx, y - a.cy) > a.cylinder) continue;
        const std::size_t i = static_cast<std::size_t>(y) * w + x;
        water[i] = 1;
        const bool glare = std::hypot((x - rx) / 1.8, y - ry) < a.cylinder * 0.08;
        for (int c = 0; c < 3; ++c) still[i * 3 + c] = glare ? 250 : kWater - 10 * c;
        // The ripple's phase in 256ths of a cycle, wrapped to a byte so that it can index the wave
        // table.
        ripple_phase[i] = static_cast<std::uint8_t>(
            std::lround((x * 0.9 + y * 0.4) * 256 / (a.cylinder * 0.7)) & 255);
      }
  }
  std::int8_t wave[256];
  for (int i = 0; i < 256; ++i) wave[i] = static_cast<std::int8_t>(std::lround(7 * std::sin(2 * kPi * i / 256)));
  const std::string cmd = "ffmpeg -loglevel error -y -f rawvideo -pix_fmt rgb24 -s " + std::to_string(w) + "x" +
                          std::to_string(h) + " -r " + std::to_string(fps) +
                          " -i - -c:v mpeg4 -q:v 3 -g 25 -pix_fmt yuv420p '" + path + "'";
  CommandInput ffmpeg(cmd);
  std::vector<std::uint8_t> frame(still.size());
  // The + 1 gives seed 0 a state other than zero, from which the xorshift below could not leave.
  std::uint32_t noise = s.seed * 2654435761u + 1;
  const int frames = static_cast<int>(std::lround(seconds * fps));
  bool ok = true;
  for (int f = 0; f < frames && ok; ++f) {
    const double t = static_cast<double>(f) / fps;
    // The ripple advances 0.8 cycles a second: at t = 1 the shift is 205 of 256 steps.
    const int shift = static_cast<int>(std::lround(t * 256 * 0.8)) & 255;
    for (std::size_t i = 0; i < water.size(); ++i) {
      noise ^= noise << 13, noise ^= noise >> 17, noise ^= noise << 5;
      // With noise 2 the remainder 0 to 4 becomes -2 to 2; water adds the wave's -7 to 7. One
      // value serves all three channels, so the jitter has no colour.
      const int jitter = static_cast<int>(noise % (2 * s.noise + 1)) - s.noise + (water[i] ? wave[(ripple_phase[i] + shift) & 255] : 0);
      for (int c = 0; c < 3; ++c)
        frame[i * 3 + c] = static_cast<std::uint8_t>(std::clamp(still[i * 3 + c] + jitter, 0, 255));
    }
    for (int k = 0; k < static_cast<int>(s.animals.size()); ++k) {
      if (!shown.empty() && std::find(shown.begin(), shown.end(), k) == shown.end()) continue;
      const SwimAnimal& a = s.animals[static_cast<std::size_t>(k)];
      double ax, ay;
      s.where(k, t, ax, ay);
      const bool paddles = s.paddling && !s.floats(k, t);
      const int stroke = f;  // the legs move on each frame
      for (int y = std::max(0, int(ay - a.body)); y < std::min(h, int(ay + a.body) + 2); ++y)
        for (int x = std::max(0, int(ax - a.body)); x < std::min(w, int(ax + a.body) + 2); ++x) {
          const double d = std::hypot(x - ax, y - ay);
          if (d > a.body) continue;
          const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 3;
          // A lighter flank, so that the body's inside changes as it turns.
          int shade = kAnimal + (x - ax > a.body * 0.3 ? 25 : 0);
          // Diagonal stripes, two pixels lit and two dark, move one pixel each frame and repeat
          // after four.
          if (paddles && y > ay && (x + y + stroke) % 4 < 2) shade += 40;
          frame[i] = frame[i + 1] = frame[i + 2] = static_cast<std::uint8_t>(shade);
        }
    }
    ok = ffmpeg.write(frame.data(), frame.size());
  }
  // finish() comes first so that ffmpeg is waited for even when a write has failed.
  return ffmpeg.finish() == 0 && ok;
}

void path_circle(const SwimScene& s, int k, double t0, double t1, double& cx, double& cy, double& r) {
  std::vector<std::pair<double, double>> at;
  // The small tolerance keeps the last sample: 3 * 0.1 comes out slightly above 0.3. t1 must not
  // lie before t0, since the first sample is used below.
  for (int i = 0; t0 + i * 0.1 <= t1 + 1e-9; ++i) {
    double x, y;
    s.where(k, t0 + i * 0.1, x, y);
    at.emplace_back(x, y);
  }
  // The smallest circle holding every centre (Badoiu and Clarkson's
  // iteration), grown by the body's radius.
  cx = at[0].first, cy = at[0].second;
  for (int i = 1; i <= 4000; ++i) {
    std::size_t far = 0;
    double best = -1;
    for (std::size_t j = 0; j < at.size(); ++j) {
      const double d = std::hypot(at[j].first - cx, at[j].second - cy);
      if (d > best) best = d, far = j;
    }
    // Steps towards the farthest point by 1/2, then 1/3, 1/4 and so on, so the centre settles as
    // the steps shrink.
    cx += (at[far].first - cx) / (i + 1);
    cy += (at[far].second - cy) / (i + 1);
  }
  double reach = 0;
  // The radius is measured from the final centre, so the circle holds every sample even where the
  // centre is approximate.
  for (const auto& [x, y] : at) reach = std::max(reach, std::hypot(x - cx, y - cy));
  r = reach + s.animals[static_cast<std::size_t>(k)].body;
}
