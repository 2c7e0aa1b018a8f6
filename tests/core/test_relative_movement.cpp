// The relative movement: generated swim tests whose floating and swimming
// are known, scored in circles of several sizes, at several resolutions,
// with small and large animals and a noisy camera; and where it has no scale.
// (The real swim test: tests/cli/test_score_cli.cpp.)
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/protocol.h"
#include "scoring/recording.h"
#include "scoring/sampling.h"
#include "support/fixtures.h"
#include "support/swim_scene.h"

namespace {

struct Look {
  const char* name;
  int width, height;
  double body;
  int noise;
  unsigned seed;
};

// A bin is immobile when the animal floats for more than half of it.
std::vector<bool> truth(const SwimScene& s, const Protocol& p) {
  std::vector<bool> bins;
  for (int b = 0; b < p.full_bins(); ++b) {
    const double t0 = p.start + p.skip + b * p.bin;
    bins.push_back(s.floating(0, t0, t0 + p.bin) > p.bin / 2.0);
  }
  return bins;
}

// Verdicts of the video in each circle, by `p`.
std::vector<RecordResult> record(const std::string& video, const std::vector<Circle>& circles, const Protocol& p,
                                 const std::string& out) {
  EXPECT_TRUE(make_dir(out));
  MediaSource m;
  CircleSet set;
  open_with_circles(m, set, video.c_str(), circles);
  EXPECT_GE(m.status, 0) << m.failure.message();
  return record_circles(m, set, p, {}, "swim.avi", out, RecordHooks(), 1);
}

int agreeing(const std::vector<bool>& a, const std::vector<bool>& b) {
  int same = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) same += a[i] == b[i];
  return same;
}

class RelativeMovement : public ::testing::TestWithParam<Look> {};

// In a circle 1.2, 2 and 3 times the radius of the animal's path the
// relative movement's verdicts are the truth's in 95 % of bins at its
// defaults, whatever the resolution, the animal's size or the camera's
// noise. (The index, for comparison, is printed: its verdicts follow the
// circle's size.)
TEST_P(RelativeMovement, JudgesTheAnimalNotTheCircle) {
  const Look& look = GetParam();
  SwimScene scene = make_swim_scene(look.width, look.height, 1, look.seed, look.body);
  scene.noise = look.noise;
  scene.paddling = true;
  TempDir dir;
  const std::string video = dir / "swim.avi";
  Protocol p;
  p.skip = 60;
  p.span = 120;
  ASSERT_TRUE(write_swim_video(video, scene, p.skip + p.span + 1, 10));
  double cx, cy, r;
  path_circle(scene, 0, 0, p.skip + p.span, cx, cy, r);
  const std::vector<double> sizes{1.2, 2, 3};
  std::vector<Circle> circles;
  for (double f : sizes) circles.push_back(Circle{cx - f * r, cy - f * r, f * r});
  const std::vector<bool> truly = truth(scene, p);
  int floated = 0;
  for (bool b : truly) floated += b;
  ASSERT_GT(floated, 4) << "the scene floats in some bins and swims in others";
  ASSERT_LT(floated, p.full_bins() - 4);

  Protocol relative = p;
  relative.measure = Measure::relative;
  relative.thresholds.movement = default_movement_threshold(Measure::relative);
  const std::vector<RecordResult> got = record(video, circles, relative, dir / "relative");
  const std::vector<RecordResult> index = record(video, circles, p, dir / "index");
  ASSERT_EQ(got.size(), sizes.size());
  for (std::size_t k = 0; k < sizes.size(); ++k) {
    SCOPED_TRACE(std::string(look.name) + ", circle " + std::to_string(sizes[k]) + " x the path");
    ASSERT_EQ(recording_status(got[k]), "ok");
    const int same = agreeing(got[k].immobile_bins, truly), by_index = agreeing(index[k].immobile_bins, truly);
    std::printf("%s, circle %.1f x path (r %.0f): relative %d of %d bins agree, index %d (scale %.0f px)\n",
                look.name, sizes[k], sizes[k] * r, same, p.full_bins(), by_index, got[k].scale);
    EXPECT_GE(same, 0.95 * p.full_bins());
  }
}

INSTANTIATE_TEST_SUITE_P(Looks, RelativeMovement,
                         ::testing::Values(Look{"half resolution", 160, 120, 1.0, 2, 5},
                                           Look{"as made", 320, 240, 1.0, 2, 5},
                                           Look{"twice the resolution", 640, 480, 1.0, 2, 5},
                                           Look{"small animal", 320, 240, 0.6, 2, 7},
                                           Look{"large animal", 320, 240, 1.5, 2, 11},
                                           Look{"noisy camera", 320, 240, 1.0, 8, 13}),
                         [](const ::testing::TestParamInfo<Look>& i) {
                           std::string n = i.param.name;
                           for (char& c : n)
                             if (c == ' ') c = '_';
                           return n;
                         });


// Without enough of the stretch before the window to scale by, or with a
// circle in which nothing moved there, the result says why and no file is
// written.
TEST(RelativeMovementScale, SaysWhyThereIsNone) {
  SwimScene scene = make_swim_scene(160, 120, 1, 5);
  scene.paddling = true;
  TempDir dir;
  const std::string video = dir / "swim.avi";
  ASSERT_TRUE(write_swim_video(video, scene, 45, 10));
  double cx, cy, r;
  path_circle(scene, 0, 0, 45, cx, cy, r);
  const Circle animal{cx - 1.2 * r, cy - 1.2 * r, 1.2 * r};
  // Ground only: the frame's side away from the cylinder.
  const SwimAnimal& a = scene.animals[0];
  const Circle ground{a.cx >= 80 ? 0.0 : 140.0, 0, 10};
  ASSERT_GT(std::abs(a.cx - (ground.x0 + 10)), a.cylinder + 10);
  struct Case {
    double skip;
    std::vector<Circle> circles;
    std::string status;
  };
  const std::vector<Case> cases{
      {10, {animal}, "no scale: the relative movement needs at least 30 s before the window to scale by, not 10"},
      {30, {ground}, "no scale: the animal barely moved before the window"},
      {30, {animal, ground}, "circle 2: no scale: the animal barely moved before the window"},
      {30, {animal}, "ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    Protocol p;
    p.skip = c.skip;
    p.span = 10;
    p.measure = Measure::relative;
    const std::string out = dir / ("skip" + std::to_string(static_cast<int>(c.skip)) + "_" +
                                   std::to_string(c.circles.size()) + (c.circles[0].r == 10 ? "g" : "a"));
    const std::vector<RecordResult> got = record(video, c.circles, p, out);
    ASSERT_EQ(got.size(), c.circles.size());
    for (const RecordResult& each : got) EXPECT_EQ(recording_status(each), c.status);
    EXPECT_EQ(exists(out + "/swim.avi_MI.txt") || exists(out + "/swim.avi_c1_MI.txt"), c.status == "ok");
    if (c.status == "ok") {
      EXPECT_GT(got[0].scale, kLeastScalePixels);
    }
  }
}

}  // namespace
