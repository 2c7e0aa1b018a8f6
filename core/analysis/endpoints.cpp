/*
 * Walks the bins once for latency and bouts, then again minute by minute for the immobile seconds,
 * counting bins and multiplying by the bin's length.
 */
#include "analysis/endpoints.h"

#include <algorithm>
#include <cmath>

#include "analysis/protocol.h"

Endpoints endpoints_of(const std::vector<bool>& immobile, const Protocol& protocol,
                       const std::vector<bool>& measured) {
  const int bin = protocol.bin;
  Endpoints e;
  int run = 0;
  for (std::size_t k = 0; k < immobile.size(); ++k) {
    if (!immobile[k]) {
      run = 0;
      continue;
    }
    if (!e.latency_s) e.latency_s = static_cast<int>(k) * bin;
    if (run++ == 0) ++e.bouts;
    e.longest_bout_s = std::max(e.longest_bout_s, run * bin);
  }
  const int bins_per_minute = 60 / bin;
  // The small subtraction keeps rounding noise from adding a minute: a span of 360 gives 6, one of
  // 250 gives 5.
  const int minutes = static_cast<int>(std::ceil(protocol.span / 60.0 - 1e-9));
  for (int m = 0; m < minutes; ++m) {
    const std::size_t first = static_cast<std::size_t>(m) * bins_per_minute;
    // The size test comes first because the count would otherwise run past the end of a shorter
    // list.
    const bool unmeasured = !measured.empty() && (first + bins_per_minute > measured.size() ||
                                                  std::count(measured.begin() + first,
                                                             measured.begin() + first + bins_per_minute, false) > 0);
    if (first + bins_per_minute > immobile.size() || unmeasured) {
      e.minutes_s.push_back(std::nullopt);
      continue;
    }
    const auto n = std::count(immobile.begin() + first, immobile.begin() + first + bins_per_minute, true);
    e.minutes_s.push_back(static_cast<int>(n) * bin);
  }
  return e;
}
