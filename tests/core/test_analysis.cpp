// The region, the movement index, the immobility rule and the number format.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "analysis/circle_set.h"

#include "analysis/protocol.h"
#include "analysis/endpoints.h"
#include "analysis/immobility_rule.h"
#include "analysis/movement_index.h"
#include "analysis/number_format.h"
#include "analysis/region.h"

namespace {

TEST(Region, SmallCirclesAtTheCorner) {
  const int w = 10;
  EXPECT_TRUE(make_region(w, 10, Circle{0, 0, 0}).pixels.empty());
  const PixelRegion r1 = make_region(w, 10, Circle{0, 0, 1});
  EXPECT_EQ(r1.pixels, (std::vector<std::int32_t>{1, w, w + 1}));
  EXPECT_EQ(r1.offsets, (std::vector<std::int32_t>{3, 3 * w, 3 * w + 3}));
  const PixelRegion r2 = make_region(w, 10, Circle{0, 0, 2});
  EXPECT_EQ(r2.pixels, (std::vector<std::int32_t>{2, w + 1, w + 2, w + 3, 2 * w, 2 * w + 1, 2 * w + 2, 2 * w + 3,
                                                  3 * w + 1, 3 * w + 2, 3 * w + 3}));
}

TEST(Region, TheDefaultCircleOnAFullFrame) {
  const PixelRegion r = make_region(640, 480, Circle{});
  EXPECT_EQ(r.pixels.size(), 113367u);
  EXPECT_EQ(r.pixels.front() / 640, 96);
  EXPECT_EQ(r.pixels.back() / 640, 475);
  const PixelRegion moved = make_region(640, 480, Circle{167, 96, 190});
  ASSERT_EQ(moved.pixels.size(), r.pixels.size());
  for (std::size_t i = 0; i < r.pixels.size(); ++i) ASSERT_EQ(moved.pixels[i], r.pixels[i] + 1);
}

TEST(Region, OnlyPixelsInsideTheFrameAreKept) {
  // Past the right and bottom edges of a 100 x 80 frame.
  const PixelRegion r = make_region(100, 80, Circle{60, 50, 30.0});
  ASSERT_FALSE(r.pixels.empty());
  for (std::size_t i = 0; i < r.pixels.size(); ++i) {
    const int row = r.pixels[i] / 100, col = r.pixels[i] % 100;
    ASSERT_GE(col, 60);
    ASSERT_LT(row, 80);
    const double dx = col - 90.0, dy = row - 80.0;
    ASSERT_LE(std::sqrt(dx * dx + dy * dy), 30.0);
  }
  // Wholly outside, or no frame at all: nothing.
  EXPECT_TRUE(make_region(100, 80, Circle{200, 0, 10}).pixels.empty());
  EXPECT_TRUE(make_region(0, 0, Circle{}).pixels.empty());
}

TEST(MovementIndex, MeasuresTheMeanChangePerChannel) {
  std::vector<std::uint8_t> cur(9 * 3, 7), prev(9 * 3, 7), diff(9 * 3, 0);
  const std::vector<std::int32_t> offsets{0, 3, 12};
  ASSERT_EQ(spans_of(offsets).size(), 2u);
  EXPECT_EQ(measure_change(cur.data(), prev.data(), diff.data(), spans_of(offsets), 3), 0.0);
  EXPECT_EQ(diff, std::vector<std::uint8_t>(27, 0));

  cur[12] = 10, cur[13] = 7, cur[14] = 17;  // one pixel changes by 3, 0 and 10
  cur[20] = 99;                             // outside the region: not counted
  const std::vector<std::uint8_t> kept = prev;
  EXPECT_NEAR(measure_change(cur.data(), prev.data(), diff.data(), spans_of(offsets), 3), 13.0 / 9, 1e-12);
  EXPECT_EQ(diff[12], 3);
  EXPECT_EQ(diff[13], 0);
  EXPECT_EQ(diff[14], 10);
  EXPECT_EQ(diff[20], 0);
  EXPECT_EQ(prev, kept) << "the previous frame is the caller's";

  // Without a difference image: the same index.
  EXPECT_EQ(measure_change(cur.data(), prev.data(), nullptr, spans_of(offsets), 3),
            measure_change(cur.data(), prev.data(), diff.data(), spans_of(offsets), 3));

  // Long runs, taken many bytes at a time, sum as byte by byte.
  std::vector<std::uint8_t> a(3 * 1000), b(3 * 1000);
  for (std::size_t i = 0; i < a.size(); ++i) {
    a[i] = static_cast<std::uint8_t>(i * 7919 % 251);
    b[i] = static_cast<std::uint8_t>(i * 104729 % 256);
  }
  std::vector<std::int32_t> runs;
  for (std::int32_t p = 0; p < 1000; ++p)
    if (p % 333 != 5) runs.push_back(3 * p);  // runs of all lengths, one gap each third
  long expected = 0;
  for (std::int32_t o : runs)
    for (int c = 0; c < 3; ++c) expected += std::abs(a[o + c] - b[o + c]);
  const auto n = static_cast<std::int32_t>(runs.size());
  EXPECT_EQ(measure_change(a.data(), b.data(), nullptr, spans_of(runs), n), static_cast<double>(expected) / n / 3);

  std::vector<std::uint8_t> white(27, 255), black(27, 0);
  EXPECT_EQ(measure_change(white.data(), black.data(), diff.data(), spans_of(offsets), 3), 255.0);
  EXPECT_TRUE(std::isnan(measure_change(white.data(), black.data(), diff.data(), spans_of({}), 0)));
}

// The check counts, per circle, the pixels on its check rows (inside, and
// in its ring) that changed by more than the floor plus three times the
// median change of them all: here worked out pixel by pixel.
TEST(CircleCheck, CountsThePixelsAboveTheLevelOfTheCircleAndItsRing) {
  const int w = 96, h = 80;
  std::vector<std::uint8_t> cur(w * h * 3), prev(w * h * 3);
  // Most pixels change by 3 (1 per channel): the median, so the level is
  // 45 + 9 = 54; the others change by 53, 54 or 55, across the rows and
  // columns, so both sides of the level lie in every circle and ring.
  const std::uint8_t by[4][3] = {{1, 1, 1}, {18, 18, 17}, {18, 18, 18}, {19, 18, 18}};
  for (int p = 0; p < w * h; ++p) {
    const std::uint8_t* d = by[p % 7 < 4 ? 0 : p % 7 - 3];
    for (int ch = 0; ch < 3; ++ch) {
      prev[3 * p + ch] = static_cast<std::uint8_t>(100 + p % 50);
      cur[3 * p + ch] = static_cast<std::uint8_t>(p % 2 ? prev[3 * p + ch] + d[ch] : prev[3 * p + ch] - d[ch]);
    }
  }
  CircleSet set;
  make_circle_set(set, w, h, Circle{10, 12, 20}, false);
  add_circle(set, Circle{50, 5, 30});  // its ring runs off the frame
  CircleCheckCount got[2];
  check_circles(set, cur.data(), prev.data(), got);
  for (int k = 0; k < 2; ++k) {
    const MeasuredCircle& c = set.circles[static_cast<std::size_t>(k)];
    std::vector<int> inside, ring;
    for (const auto& [spans, changes] : {std::pair{&c.check_inside, &inside}, std::pair{&c.check_ring, &ring}})
      for (const Span& s : *spans)
        for (std::int32_t o = s.offset; o < s.offset + s.bytes; o += 3) {
          int change = 0;
          for (int ch = 0; ch < 3; ++ch) change += std::abs(cur[o + ch] - prev[o + ch]);
          changes->push_back(change);
        }
    std::vector<int> all = inside;
    all.insert(all.end(), ring.begin(), ring.end());
    ASSERT_GT(ring.size(), 100u);
    std::sort(all.begin(), all.end());
    const int level = kPixelChangeFloor + 3 * all[all.size() / 2];
    ASSERT_EQ(level, 54);
    const auto above = [level](const std::vector<int>& v) {
      return static_cast<std::uint64_t>(std::count_if(v.begin(), v.end(), [level](int x) { return x > level; }));
    };
    EXPECT_GT(above(inside), 0u);
    EXPECT_EQ(got[k].inside, above(inside)) << k;
    EXPECT_EQ(got[k].ring, above(ring)) << k;
  }
}

struct RuleCase {
  const char* name;
  double movement_threshold, length_threshold;
  int samples;       // indexes 0 .. samples - 1
  int still_until;   // samples with index below this are still (MI 0), the rest move (MI 100)
  std::vector<int> verdicts;
};

TEST(ImmobilityRule, Table) {
  const std::vector<RuleCase> cases = {
      {"50 samples: no verdict", 6, 2.5, 50, 50, {}},
      {"51 samples: one verdict over all 51", 6, 2.5, 51, 51, {1}},
      {"120 samples: verdicts at 50 and 100 only", 6, 2.5, 120, 120, {1, 1}},
      {"exactly 25 still in the first bin is not enough", 6, 2.5, 51, 25, {0}},
      {"26 still is", 6, 2.5, 51, 26, {1}},
      {"length 0: one still sample is enough", 6, 0, 101, 52, {1, 1}},
      {"length 5: 50 of 50 can never be", 6, 5.0, 101, 101, {1, 0}},
      {"length 5: the first bin needs all 51", 6, 5.0, 51, 50, {0}},
      {"threshold 0: nothing is still", 0, 0, 51, 51, {0}},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    ImmobilityRule rule(Protocol().with(Thresholds{c.movement_threshold, c.length_threshold}));
    std::vector<int> got;
    for (int i = 0; i < c.samples; ++i)
      if (auto v = rule.take(i, i < c.still_until ? 0.0 : 100.0)) {
        EXPECT_EQ(v->number, static_cast<int>(got.size()));
        got.push_back(v->immobile);
      }
    EXPECT_EQ(got, c.verdicts);
    int total = 0;
    for (int v : c.verdicts) total += 5 * v;
    EXPECT_EQ(rule.total(), total);
  }
}

// Every tenth a Length Threshold control can show (j / 10): a bin is
// immobile with more than j still samples and never with j. Dividing by the
// step instead would let 0.3 (0.3 / 0.1 = 2.9999999999999996) pass with 3.
TEST(ImmobilityRule, EveryTenthOfTheLengthThresholdIsAWholeCountOfSamples) {
  for (int j = 0; j <= 50; ++j) {
    SCOPED_TRACE(j / 10.0);
    for (int still = std::max(0, j - 1); still <= std::min(50, j + 1); ++still) {
      ImmobilityRule rule(Protocol().with(Thresholds{6, j / 10.0}));
      std::vector<bool> verdicts;
      for (int i = 0; i <= 100; ++i)  // the second bin, samples 51 to 100, holds `still` still ones
        if (auto v = rule.take(i, i > 50 && i <= 50 + still ? 0.0 : 100.0)) verdicts.push_back(v->immobile);
      ASSERT_EQ(verdicts.size(), 2u);
      EXPECT_EQ(verdicts[1], still > j) << still << " still samples";
    }
  }
}

TEST(ImmobilityRule, EqualToTheThresholdOrNotANumberIsNotStill) {
  const ImmobilityRule rule{Protocol()};
  EXPECT_TRUE(rule.still(5.9));
  EXPECT_FALSE(rule.still(6.0));
  EXPECT_FALSE(rule.still(std::numeric_limits<double>::quiet_NaN()));
}

TEST(ImmobilityRule, TheFirstSampleIsExemptWhateverItsIndex) {
  ImmobilityRule rule{Protocol()};
  EXPECT_FALSE(rule.take(100, 0.0));  // a multiple of 50, but the first
  EXPECT_FALSE(rule.take(101, 0.0));
  EXPECT_TRUE(rule.take(-50, 0.0));   // negative multiples count too
}

// Bins written as a string, '1' immobile: "0011" is bins 2 and 3.
std::vector<bool> bins(const std::string& pattern) {
  std::vector<bool> b;
  for (char c : pattern) b.push_back(c == '1');
  return b;
}

TEST(Endpoints, Table) {
  const std::optional<int> none;
  struct Case {
    std::string bins;
    double span;
    std::optional<int> latency;
    int bouts, longest;
    std::vector<std::optional<int>> minutes;
  };
  const std::string mobile_minute(12, '0'), still_minute(12, '1');
  const std::vector<Case> cases = {
      {std::string(48, '0'), 240, none, 0, 0, {0, 0, 0, 0}},
      {std::string(48, '1'), 240, 0, 1, 240, {60, 60, 60, 60}},
      // bins 6-9, 16-18 and the whole last minute
      {"000000111100000011100000" + mobile_minute + still_minute, 240, 30, 3, 60, {20, 15, 0, 60}},
      // a recording cut in its third minute: later minutes are empty
      {mobile_minute + "001" + std::string(9, '0') + "1100", 240, 70, 2, 10, {0, 5, none, none}},
      {"1", 240, 0, 1, 5, {none, none, none, none}},
      // six minutes of a tail suspension test; a span not of whole minutes has a last, partial one
      {std::string(72, '0'), 360, none, 0, 0, {0, 0, 0, 0, 0, 0}},
      {std::string(18, '1'), 90, 0, 1, 90, {60, none}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bins + " over " + std::to_string(c.span) + " s");
    Protocol p;
    p.span = c.span;
    const Endpoints e = endpoints_of(bins(c.bins), p);
    EXPECT_EQ(e.latency_s, c.latency);
    EXPECT_EQ(e.bouts, c.bouts);
    EXPECT_EQ(e.longest_bout_s, c.longest);
    EXPECT_EQ(e.minutes_s, c.minutes);
  }
}

TEST(NumberFormat, SixSignificantDigitsAndThreeExponentDigits) {
  const std::vector<std::pair<double, const char*>> cases = {
      {0.0, "0"},
      {0.30000000000000004, "0.3"},
      {120.19999999999999, "120.2"},
      {3.4166666666666665, "3.41667"},
      {239.99999999999065, "240"},
      {-2.5, "-2.5"},
      {1e-5, "1e-005"},
      {2.94118e-6, "2.94118e-006"},
      {0.0001, "0.0001"},
      {123456.7, "123457"},
      {1234567, "1.23457e+006"},
      {1e100, "1e+100"},
      {1e-300, "1e-300"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(format_double(value), text) << value;
}

}  // namespace
