// kavrel-score noise: the movement index of an empty arena, sampled as
// Record samples, and the lowest Movement Threshold its noise would not trip.
#include <cstdio>
#include <vector>

#include "analysis/noise_floor.h"
#include "analysis/number_format.h"
#include "commands.h"
#include "media/media_source.h"
#include "scoring/recording.h"
#include "scoring/sampling.h"

// Measures each video by itself with one circle, feeding the movement index of every measured
// sample to noise_floor and printing its percentiles. A video that cannot be used is told on
// standard error and skipped; the rest still run, but the exit status becomes 1.
int noise_command(const ScoreOptions& o) {
  // Of several circles only the first is measured.
  const Circle circle = o.circles.empty() ? o.circle : o.circles[0];
  bool ok = true;
  for (const std::string& video : o.inputs) {
    MediaSource m;
    CircleSet circles;
    open_with_circles(m, circles, video.c_str(), {circle});
    if (m.status < 0 || m.frame_bytes <= 0) {
      std::fprintf(stderr, "kavrel-score: %s: cannot open video: %s\n", video.c_str(), m.failure.message().c_str());
      ok = false;
      continue;
    }
    const Protocol& p = o.protocol;
    // The comparison is a negated less-than, so a length that is not a number is refused too. With
    // a start of 60 and a skip of 120, a video of exactly 180 s is too short: nothing is left to
    // sample.
    if (circles.region_count() <= 0 || !(p.start + p.skip < m.length)) {
      std::fprintf(stderr, "kavrel-score: %s: %s\n", video.c_str(),
                   circles.region_count() <= 0 ? "empty circle: no pixel of it lies in the frame" : "too short");
      ok = false;
      continue;
    }
    std::vector<double> mi;
    // Samples not measured are left out of the list, so they cannot pull the percentiles down as
    // if they were still moments.
    const SampleRun run = run_samples(m, circles, p.start + p.skip, p, [] { return true; },
                                      [&](int, double, double, bool measured) {
                                        if (measured) mi.push_back(circles.movement_index());
                                      });
    const NoiseFloor n = noise_floor(mi);
    std::printf("%s: %d of %d samples measured, circle %s,%s,%s\n", video.c_str(), n.samples, run.samples,
                format_double(circle.x0).c_str(), format_double(circle.y0).c_str(), format_double(circle.r).c_str());
    std::printf("Movement index: median %s, 90th %s, 99th %s, 99.9th percentile %s, max %s\n",
                format_fixed(n.median, 3).c_str(), format_fixed(n.p90, 3).c_str(), format_fixed(n.p99, 3).c_str(),
                format_fixed(n.p999, 3).c_str(), format_fixed(n.max, 3).c_str());
    std::printf("Lowest Movement Threshold this noise would not trip: %s (%s x the 99.9th percentile)\n",
                format_fixed(n.suggested_threshold, 1).c_str(), format_double(kNoiseMargin).c_str());
    // A partly measured video still prints its figures, yet fails the run; so does one that gave
    // no samples at all.
    ok = ok && n.samples == run.samples && run.samples > 0;
  }
  return ok ? 0 : 1;
}
