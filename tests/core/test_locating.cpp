// Finding the animals: on generated swim tests whose animals' paths are
// known, and on the real one.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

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
}

INSTANTIATE_TEST_SUITE_P(Scenes, LocatingGeneratedSwimTests,
                         ::testing::Values(Scene{640, 480, 1, 1, 25, 120}, Scene{640, 480, 1, 2, 25, 120},
                                           Scene{640, 480, 2, 3, 25, 120}, Scene{640, 480, 4, 4, 25, 120},
                                           Scene{800, 600, 4, 5, 25, 120}, Scene{1920, 1080, 1, 6, 10, 40},
                                           Scene{1920, 1080, 4, 7, 10, 40}));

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

