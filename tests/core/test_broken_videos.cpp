// Whatever a file holds, opening it fails cleanly or gives frames, and the
// next good file opens as usual.
#include <gtest/gtest.h>

#include <cmath>

#include "media/media_source.h"
#include "scoring/sampling.h"
#include "support/broken_videos.h"

namespace {

// Opens damaged and unusual videos and checks the failures reported or the frames given. The files
// are made once, in a temporary directory shared by the tests. The first test reuses one source
// for every file and opens a good one after each, so state left behind by a bad file would show.
// The others fetch frames forwards and backwards where timing is uneven or timestamps are absent.
class BrokenVideos : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    corpus_ = make_broken_videos(*dir_);
  }
  static void TearDownTestSuite() { delete dir_; }
  static TempDir* dir_;
  static std::vector<BrokenVideo> corpus_;
};
TempDir* BrokenVideos::dir_ = nullptr;
std::vector<BrokenVideo> BrokenVideos::corpus_;

TEST_F(BrokenVideos, EachFailsCleanlyOrGivesFrames) {
  MediaSource m;
  CircleSet circles;
  for (const BrokenVideo& b : corpus_) {
    SCOPED_TRACE(b.name);
    const std::string path = *dir_ / b.name;
    std::string out, err;
    {
      // This recorder lives only in the inner block, so its results are copied out before a second
      // one watches the good file.
      ReportedFailures reported;
      testing::internal::CaptureStdout();
      testing::internal::CaptureStderr();
      open_with_circles(m, circles, path.c_str(), {Circle{0, 0, 20}});
      for (double t : {0.0, 0.5, 1.0, 30.0, 0.2, 1e9, -5.0}) grab_frame(m, circles, t);
      EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the core prints nothing";
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the core prints nothing";
      out = reported.codes;
      err = reported.messages.empty() ? "" : reported.messages[0];
    }
    // For a file that may go either way, the absence of reported codes decides which checks apply.
    const bool opened = b.expect == BrokenVideo::opens || (b.expect == BrokenVideo::either && out.empty());
    if (opened) {
      EXPECT_EQ(out, "") << err;
      EXPECT_GT(m.frame_bytes, 0);
      // Without a region there are no pixels to average, so a finite index is required only when
      // one exists.
      EXPECT_TRUE(circles.region_count() == 0 || std::isfinite(circles.movement_index()));
    } else {
      ASSERT_FALSE(out.empty());
      EXPECT_LT(std::stoi(out), 0);
      EXPECT_EQ(err.rfind(path + ": ", 0), 0u) << "names the file: " << err;
    }
    // The next good file opens and gives the right frame.
    ReportedFailures reported;
    media_open(m, (*dir_ / "good.avi").c_str());
    fetch_frame(m, 3.0);
    EXPECT_EQ(reported.codes, "");
    EXPECT_EQ(read_frame_code(m.current, m.width), 30);
  }
}

TEST_F(BrokenVideos, AVariableFrameRateGivesTheFrameShownAtEachTime) {
  MediaSource m;
  media_open(m, (*dir_ / "variable_rate.mkv").c_str());
  ASSERT_TRUE(m.detector);
  auto expected = [](double t) {
    // Whole ticks of 100 ns keep frame edges exact: frames last 0.1 s up to 2 s, then 0.5 s, so
    // 2.3 s gives frame 20 and 2.5 s gives 21.
    const long long ticks = std::llround(t * 1e7);
    return ticks < 20000000 ? static_cast<int>(ticks / 1000000) : 20 + static_cast<int>((ticks - 20000000) / 5000000);
  };
  for (double t : {0.0, 0.1, 1.9, 2.0, 2.3, 2.5, 4.9, 5.0, 1.0, 9.5, 3.0}) {
    fetch_frame(m, t);
    EXPECT_EQ(read_frame_code(m.current, m.width), std::min(expected(t), 39)) << "t = " << t;
  }
}

TEST_F(BrokenVideos, FramesWithoutTimestampsStillComeInOrder) {
  MediaSource m;
  media_open(m, (*dir_ / "no_timestamps.h264").c_str());
  ASSERT_TRUE(m.detector);
  EXPECT_GT(m.length, 3.0) << "found from the frames themselves";
  FrameBytes first;
  fetch_frame(m, 0.0);
  // A copy, because later fetches replace m.current.
  first = m.current;
  double t = 0;
  for (int i = 0; i < 30; ++i, t = t + 0.1) fetch_frame(m, t);
  EXPECT_NE(m.current, first);
  fetch_frame(m, 0.0);  // back to the start
  EXPECT_EQ(m.current, first);
}

}  // namespace
