// Calibration of 20 recordings of 2401 samples, against re-scoring the
// files once per threshold pair (timed on a sample of pairs and scaled).
#include <chrono>
#include <cstdio>
#include <random>

#include "analysis/calibration.h"

#include "analysis/protocol.h"
#include "analysis/immobility_rule.h"

int main() {
  // A fixed seed gives the same samples on each run, so timings compare like with like.
  std::mt19937 random(1);
  std::vector<CalibrationVideo> videos(20);
  for (std::size_t n = 0; n < videos.size(); ++n) {
    videos[n].name = "rat" + std::to_string(n);
    for (int i = 0; i < 2401; ++i)
      videos[n].samples.push_back(MovementSample{i, 120 + i * 0.1, std::exponential_distribution<double>(0.15)(random)});
    // Six intervals of 12 s, starting at 130, 170, 210, 250, 290 and 330.
    for (double t = 130; t < 350; t += 40) videos[n].human.push_back(Interval{t, t + 12});
  }
  using clock = std::chrono::steady_clock;
  const auto a = clock::now();
  const Calibration c = calibrate(videos, Protocol());
  const double search = std::chrono::duration<double>(clock::now() - a).count();

  const auto b = clock::now();
  int sink = 0;
  const int pairs = 200;
  for (int p = 0; p < pairs; ++p)
    for (const CalibrationVideo& v : videos) {
      // Over 200 pairs the movement threshold goes from 0 to 19.9, while the length threshold
      // cycles from 0 to 5.0 in steps of 0.1.
      ImmobilityRule rule(Protocol().with(Thresholds{p % 2561 / 10.0, p % 51 / 10.0}));
      for (const MovementSample& s : v.samples) rule.take(s.index, s.mi);
      sink += rule.total();
    }
  // The full grid holds 2561 * 51 = 130611 pairs, so the time of 200 is multiplied by about 653.
  const double naive = std::chrono::duration<double>(clock::now() - b).count() * (2561.0 * 51 / pairs);
  // Printing sink keeps the totals in use, so the timed loop cannot be optimised away.
  std::printf("calibrate, 20 files x 2401 samples: %.3f s (best %.1f / %.1f, sink %d)\n", search, c.best.movement,
              c.best.length, sink);
  std::printf("re-scoring every pair instead:      %.1f s (estimated)\n", naive);
  std::printf("ratio: %.4f\n", search / naive);
}
