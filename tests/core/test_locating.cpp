// Finding the animals: on generated swim tests whose animals' paths are
// known, and on the real one.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "analysis/animal_finder.h"
#include "scoring/locating.h"

#include "analysis/protocol.h"
#include "scoring/recording.h"
#include "scoring/sampling.h"
#include "system/paths.h"
#include "support/fixtures.h"
#include "support/swim_scene.h"

namespace {

struct Scene {
  int width, height, animals;
  unsigned seed;
  int fps;
  double skip;  // the part before the scored window, which locate looks at
};

FoundAnimals locate(const std::string& video, const Protocol& p, int animals) {
  MediaSource m;
  m.whole_frame = false;
  media_open(m, video.c_str());
  EXPECT_GE(m.status, 0) << m.failure.message();
  return locate_animals(m, p, animals);
}

class LocatingGeneratedSwimTests : public ::testing::TestWithParam<Scene> {};

// Each circle holds its animal's whole body in 99 % of the scored window's
// samples, and is at most twice the area of the smallest circle holding
// the animal's whole path there.
TEST_P(LocatingGeneratedSwimTests, EachCircleHoldsItsAnimalAndLittleMore) {
  const Scene& c = GetParam();
  const SwimScene scene = make_swim_scene(c.width, c.height, c.animals, c.seed);
  TempDir dir;
  const std::string video = dir / "swim.avi";
  Protocol p;
  p.skip = c.skip;
  ASSERT_TRUE(write_swim_video(video, scene, std::min(c.skip, kLocateSeconds) + 1, c.fps));
  const FoundAnimals found = locate(video, p, c.animals);
  ASSERT_EQ(found.status, "ok");
  ASSERT_EQ(found.animals.size(), static_cast<std::size_t>(c.animals));
  for (int k = 0; k < c.animals; ++k) {
    SCOPED_TRACE("animal " + std::to_string(k + 1));
    const Circle& circle = found.animals[static_cast<std::size_t>(k)].circle;
    const double cx = circle.x0 + circle.r, cy = circle.y0 + circle.r;
    const double start = p.start + p.skip;
    int held = 0, samples = 0;
    for (int i = 0; i < p.full_samples(); ++i, ++samples) {
      double x, y;
      scene.where(k, start + i * p.step, x, y);
      held += std::hypot(x - cx, y - cy) + scene.animals[static_cast<std::size_t>(k)].body <= circle.r;
    }
    double px, py, pr;
    path_circle(scene, k, start, start + p.span, px, py, pr);
    EXPECT_GE(held, 0.99 * samples) << "circle " << circle.x0 << "," << circle.y0 << "," << circle.r << " path "
                                    << px - pr << "," << py - pr << "," << pr;
    EXPECT_LE(circle.r * circle.r, 2 * pr * pr) << "circle r " << circle.r << ", the path's " << pr;
  }
  // Neighbours apart: no two circles overlap, and no circle takes in a
  // neighbour's body (in more than 1 % of the samples), whose swimming
  // would count for it.
  for (int k = 0; k < c.animals; ++k)
    for (int j = 0; j < c.animals; ++j) {
      if (j == k) continue;
      SCOPED_TRACE("circle " + std::to_string(k + 1) + ", animal " + std::to_string(j + 1));
      const Circle& a = found.animals[static_cast<std::size_t>(k)].circle;
      const Circle& b = found.animals[static_cast<std::size_t>(j)].circle;
      // Centres by the circle's own rule: the corner in whole pixels.
      const double ax = std::trunc(a.x0) + a.r, ay = std::trunc(a.y0) + a.r;
      const double bx = std::trunc(b.x0) + b.r, by = std::trunc(b.y0) + b.r;
      EXPECT_GE(std::hypot(ax - bx, ay - by), a.r + b.r) << "the circles overlap";
      int intruding = 0;
      for (int i = 0; i < p.full_samples(); ++i) {
        double x, y;
        scene.where(j, p.start + p.skip + i * p.step, x, y);
        intruding += std::hypot(x - ax, y - ay) - scene.animals[static_cast<std::size_t>(j)].body < a.r;
      }
      EXPECT_LE(intruding, 0.01 * p.full_samples());
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, LocatingGeneratedSwimTests,
                         ::testing::Values(Scene{640, 480, 1, 1, 25, 120}, Scene{640, 480, 1, 2, 25, 120},
                                           Scene{640, 480, 2, 3, 25, 120}, Scene{640, 480, 4, 4, 25, 120},
                                           Scene{800, 600, 4, 5, 25, 120}, Scene{1920, 1080, 1, 6, 10, 40},
                                           Scene{1920, 1080, 4, 7, 10, 40}));

// Two animals whose regions of change lie 15 pixels apart: each circle
// holds its own region with what margin the gap leaves, and neither takes
// in the other's region or overlaps the other's circle.
TEST(FindAnimals, KeepsNeighboursApartOrSaysTheyCannotBe) {
  const auto map_of = [](double gap) {
    ChangeMap map;
    start_change_map(map, 320, 160);
    map.pairs = 100;
    const double ax = 110, bx = ax + 80 + gap, y = 80, r = 40;
    for (int row = 0; row < map.rows; ++row)
      for (int col = 0; col < map.columns; ++col) {
        const double x = (col + 0.5) * map.cell, yy = (row + 0.5) * map.cell;
        if (std::hypot(x - ax, yy - y) <= r || std::hypot(x - bx, yy - y) <= r)
          map.changed[static_cast<std::size_t>(row) * map.columns + col] = 50 * map.cell * map.cell;
      }
    return map;
  };
  const FoundAnimals found = find_animals(map_of(15), 2);
  ASSERT_EQ(found.status, "ok");
  ASSERT_EQ(found.animals.size(), 2u);
  const Circle& a = found.animals[0].circle;
  const Circle& b = found.animals[1].circle;
  const double ax = std::trunc(a.x0) + a.r, bx = std::trunc(b.x0) + b.r;
  const double ay = std::trunc(a.y0) + a.r, by = std::trunc(b.y0) + b.r;
  const double d = std::hypot(ax - bx, ay - by);
  EXPECT_LE(a.r + b.r, d) << "the circles overlap";
  EXPECT_GE(a.r, 40) << "each holds its own region";
  EXPECT_GE(b.r, 40);
  // Neither reaches the other's region (centre 80 + 15 px along, radius 40).
  EXPECT_GE(std::hypot(ax - (110 + 95), ay - 80), a.r + 40);
  EXPECT_GE(std::hypot(bx - 110, by - 80), b.r + 40);
  // Far apart, each keeps its whole margin.
  const FoundAnimals far = find_animals(map_of(100), 2);
  ASSERT_EQ(far.status, "ok");
  EXPECT_GT(far.animals[0].circle.r, 50);

  // One animal's region bends around the other's: no circle holds one
  // without the other, and the row says so instead of giving circles.
  ChangeMap bent;
  start_change_map(bent, 320, 160);
  bent.pairs = 100;
  for (int row = 0; row < bent.rows; ++row)
    for (int col = 0; col < bent.columns; ++col) {
      const double x = (col + 0.5) * bent.cell, y = (row + 0.5) * bent.cell;
      const bool l_shape = (y >= 20 && y <= 32 && x >= 20 && x <= 200) || (x >= 188 && x <= 200 && y >= 20 && y <= 150);
      if (l_shape || std::hypot(x - 150, y - 100) <= 18)
        bent.changed[static_cast<std::size_t>(row) * bent.columns + col] = 50 * bent.cell * bent.cell;
    }
  const FoundAnimals tangled = find_animals(bent, 2);
  EXPECT_EQ(tangled.status, "two animals move too close together to keep their circles apart");
  EXPECT_TRUE(tangled.animals.empty());
}

// Where the animals asked for are not there, or more animals move than
// asked for, the status says so and no circle is made up.
TEST(LocatingTheWrongNumberOfAnimals, SaysSoAndGivesNoCircle) {
  const SwimScene scene = make_swim_scene(320, 240, 2, 9);
  TempDir dir;
  Protocol p;
  p.skip = 30;
  const std::string empty = dir / "empty.avi", two = dir / "two.avi", blink = dir / "blink.avi";
  ASSERT_TRUE(write_swim_video(empty, scene, 31, 25, {-1}));
  ASSERT_TRUE(write_swim_video(two, scene, 31, 25));
  ASSERT_TRUE(write_swim_video(blink, scene, 0.35, 25));
  struct Case {
    std::string video;
    int animals;
    std::string status;
  };
  for (const Case& c : {Case{empty, 1, "no moving animal found"}, Case{two, 1, "found 2 moving regions, not 1"},
                        Case{two, 3, "found 2 moving regions, not 3"},
                        // A clip too short to show where an animal moves.
                        Case{blink, 2, "too short to see movement: 0.36 s of video from 0.0 s, at least 5 s needed"}}) {
    SCOPED_TRACE(c.video + " " + std::to_string(c.animals));
    const FoundAnimals found = locate(c.video, p, c.animals);
    EXPECT_EQ(found.status, c.status);
    EXPECT_TRUE(found.animals.empty());
  }
  const FoundAnimals both = locate(two, p, 2);
  EXPECT_EQ(both.status, "ok");
  ASSERT_EQ(both.animals.size(), 2u);
  EXPECT_LT(both.animals[0].circle.x0, both.animals[1].circle.x0) << "left to right";
}

// The real swim test: one mouse at the water's surface in a cylinder
// 156 pixels wide. Its circle lies over the water where the mouse swims
// (seen on frames at 30, 130, 200 and 280 s), not over the label below.
TEST(LocatingTheRealSwimTest, PutsTheCircleOverTheMouse) {
  const std::string path = real_clip("swim_test_mouse_h264.mp4");
  if (path.empty()) {
    if (real_clips_required()) FAIL() << "no swim_test_mouse_h264.mp4 (set KAVREL_DATA_DIR)";
    GTEST_SKIP() << "no swim_test_mouse_h264.mp4 (set KAVREL_DATA_DIR)";
  }
  const FoundAnimals found = locate(path, Protocol(), 1);
  ASSERT_EQ(found.status, "ok");
  ASSERT_EQ(found.animals.size(), 1u);
  const Circle& c = found.animals[0].circle;
  // The mouse's body spans about x 35-120 and y 75-185 over those frames.
  EXPECT_LE(c.x0, 35);
  EXPECT_GE(c.x0 + 2 * c.r, 120);
  EXPECT_LE(c.y0, 80);
  EXPECT_GE(c.y0 + 2 * c.r, 180);
  EXPECT_LE(c.y0 + 2 * c.r, 215) << "the label below the water";
  EXPECT_GT(found.animals[0].share, 0.8);
}

// The circle check: on generated swim tests with one, two and four
// animals, the circle locate finds never trips it, and a circle that cuts
// off a third of its animal's range always does; the real swim test's
// located circle does not.
TEST(CheckingTheCircle, TripsWhereItCutsOffPartOfTheRangeOnly) {
  Protocol p;
  p.skip = 30;
  p.span = 60;
  // The generated animals' swimming reads 3 to 4.5 in their circles: the
  // index's default of 6 could not tell it, and the status would say so.
  p.thresholds.movement = 2;
  const auto record = [&](const std::string& video, const Circle& circle, const Protocol& protocol) {
    MediaSource m;
    m.whole_frame = false;
    CircleSet set;
    open_with_circles(m, set, video.c_str(), {circle});
    return record_circles(m, set, protocol, {}, "swim.avi", folder_of(video), {}, 2)[0];
  };
  for (unsigned seed = 1; seed <= 6; ++seed) {
    const int animals = seed % 3 == 0 ? 4 : static_cast<int>(seed % 3);
    const SwimScene scene = make_swim_scene(480, 270, animals, seed);
    TempDir dir;
    const std::string video = dir / "swim.avi";
    ASSERT_TRUE(write_swim_video(video, scene, 95, 10));
    const FoundAnimals found = locate(video, p, animals);
    ASSERT_EQ(found.status, "ok");
    for (int k = 0; k < animals; ++k) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", animal " + std::to_string(k + 1));
      const RecordResult placed = record(video, found.animals[static_cast<std::size_t>(k)].circle, p);
      EXPECT_EQ(recording_status(placed), "ok");
      EXPECT_GE(placed.outside, 0.0);
      // The smallest circle holding the path, moved sideways by a third of
      // the range's width: a third of the range lies outside it.
      double x, y, r;
      path_circle(scene, k, p.start + p.skip, p.start + p.skip + p.span, x, y, r);
      const double range = r - scene.animals[static_cast<std::size_t>(k)].body;
      const RecordResult cut = record(video, Circle{x - r + 2 * range / 3, y - r, r}, p);
      EXPECT_EQ(recording_status(cut).rfind("circle misses movement: ", 0), 0u) << recording_status(cut);
    }
  }
  const std::string real = real_clip("swim_test_mouse_h264.mp4");
  if (real.empty()) {
    if (real_clips_required()) FAIL() << "no swim_test_mouse_h264.mp4 (set KAVREL_DATA_DIR)";
    GTEST_SKIP() << "no swim_test_mouse_h264.mp4 (set KAVREL_DATA_DIR)";
  }
  Protocol whole;
  whole.skip = 60;  // 240 s end at the clip's end
  const FoundAnimals mouse = locate(real, whole, 1);
  ASSERT_EQ(mouse.animals.size(), 1u);
  const RecordResult real_result = record(real, mouse.animals[0].circle, whole);
  EXPECT_EQ(recording_status(real_result), "ok") << real_result.outside;
}

}  // namespace

