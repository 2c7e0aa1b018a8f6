/*
 * Cuts a run of sample times into consecutive stretches of about even decoding time. Each inner
 * cut starts from an even share of the time between the first reader's keyframe and the last
 * sample, then moves to a keyframe nearby if one is close enough. A cut is bounded by the one
 * before it, so they are found in rising order.
 */
#include "scoring/stretches.h"

#include <algorithm>
#include <cmath>
#include <limits>

std::vector<std::size_t> stretch_starts(const std::vector<double>& at, double priming, std::size_t parts,
                                        const std::vector<double>& keyframes) {
  // Indexes give decoding times: a keyframe may show a few frames later.
  constexpr double kShownLater = 0.25;
  const std::size_t n = at.size();
  std::vector<std::size_t> cut(parts + 1, n);
  cut[0] = 0;
  double origin = priming;
  for (double k : keyframes)
    if (k + kShownLater <= priming) origin = k;
  for (std::size_t s = 1; s < parts; ++s) {
    const double share = origin + (at.back() - origin) * static_cast<double>(s) / static_cast<double>(parts);
    std::size_t a = static_cast<std::size_t>(std::lower_bound(at.begin(), at.end(), share) - at.begin());
    a = std::clamp<std::size_t>(a, cut[s - 1] + 1, n - 1);
    const std::size_t slack = n / parts / 4;
    // The stretch primes itself on the sample before its first: that one should follow the keyframe.
    const auto next = std::lower_bound(keyframes.begin(), keyframes.end(), at[a - 1]);
    // With fewer than four samples a stretch the slack is 0, and a best distance of 0 lets no
    // keyframe win, so the even cut stays. 400 samples in 4 parts give a slack of 25.
    double best_distance = slack > 0 ? std::numeric_limits<double>::infinity() : 0;
    std::size_t best = a;
    for (auto k = next == keyframes.begin() ? next : next - 1; k != keyframes.end() && k <= next; ++k) {
      const std::size_t i =
          static_cast<std::size_t>(std::lower_bound(at.begin(), at.end(), *k + kShownLater) - at.begin()) + 1;
      if (i <= cut[s - 1] + 1 || i >= n || (i > a ? i - a : a - i) > slack) continue;
      const double distance = std::fabs(at[i - 1] - at[a - 1]);
      if (distance < best_distance) best_distance = distance, best = i;
    }
    cut[s] = best;
  }
  return cut;
}
