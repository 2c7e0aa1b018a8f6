#include "analysis/noise_floor.h"

#include <algorithm>
#include <cmath>

namespace {
// Nearest rank: the smallest value with at least p of the samples at or below it.
double percentile(const std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0;
  const std::size_t rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(sorted.size())));
  return sorted[std::min(sorted.size(), std::max<std::size_t>(rank, 1)) - 1];
}
}  // namespace

NoiseFloor noise_floor(std::vector<double> mi) {
  mi.erase(std::remove_if(mi.begin(), mi.end(), [](double v) { return std::isnan(v); }), mi.end());
  std::sort(mi.begin(), mi.end());
  NoiseFloor n;
  n.samples = static_cast<int>(mi.size());
  n.median = percentile(mi, 0.5);
  n.p90 = percentile(mi, 0.9);
  n.p99 = percentile(mi, 0.99);
  n.p999 = percentile(mi, 0.999);
  n.max = mi.empty() ? 0 : mi.back();
  // Tenths, rounded up; a hair of slack so that 1.5 x 2 stays 3.0.
  n.suggested_threshold = std::max(0.1, std::ceil(kNoiseMargin * n.p999 * 10 - 1e-9) / 10);
  return n;
}
