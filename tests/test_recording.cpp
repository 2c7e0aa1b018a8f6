// Recording a video into its two result files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>

#include "app/platform.h"
#include "commands/recording.h"
#include "commands/rescore.h"
#include "tests/fixtures.h"

namespace {

// Splits at CR LF. Text after the last break counts as a line, but a closing break adds no empty
// one; blank lines inside the text are kept.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    out.push_back(text.substr(at, end - at));
  if (at < text.size()) out.push_back(text.substr(at));
  return out;
}

// The immobility file expected for these verdicts. Each stands for a bin of 5 s, so 48 ones total
// 240; a blank line precedes the total.
std::string immobility_file(const std::vector<int>& verdicts) {
  std::string s = "Index\tIm.I\r\n";
  int total = 0;
  for (std::size_t i = 0; i < verdicts.size(); ++i) {
    s += std::to_string(i) + "\t" + std::to_string(verdicts[i]) + "\r\n";
    total += 5 * verdicts[i];
  }
  return s + "\r\nIm. Time\t" + std::to_string(total) + "\r\n";
}

// The videos are costly to make, so the suite shares one folder of them, while each test gets its
// own source and position. Results land in that folder too unless a test names another, so files
// from earlier tests may be there.
class Recording : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // At 10 frames a second the still videos last 400 s, 203.5 s and 120 s, which the tests'
    // expected counts rest on.
    dir_ = new TempDir;
    // Still water: every frame the same.
    for (auto [name, frames] : {std::pair{"still400.avi", 4000}, {"still.avi", 2035}, {"short.avi", 1200}})
      ASSERT_TRUE(run("ffmpeg -loglevel error -y -f lavfi -i color=c=gray:size=32x24:rate=10 -frames:v " +
                      std::to_string(frames) + " -c:v mjpeg '" + *dir_ / name + "'"));
    // 370 s, enough for the 360 s a full recording reaches, and under the 4096 frames the block
    // code can tell apart.
    write_coded_video(*dir_ / "moving.avi", test_codecs()[2], 3700, 10);
  }
  static void TearDownTestSuite() { delete dir_; }

  RecordResult record(const std::string& video, double start, RecordHooks hooks = {},
                      const std::string& out_dir = "", Circle circle = Circle{0, 0, 10}) {
    // The outcome of opening is not checked here, so that a missing file reaches record_video() as
    // well.
    media_open(m_, (*dir_ / video).c_str(), circle);
    position_ = start;
    return record_video(m_, position_, step_, video, out_dir.empty() ? dir_->path() : out_dir, 6, 2.5, hooks);
  }

  static TempDir* dir_;
  MediaSource m_;
  double position_ = 0, step_ = 0.1;
};
TempDir* Recording::dir_ = nullptr;

TEST_F(Recording, AFullRecordingOfStillWater) {
  const RecordResult r = record("still400.avi", 0);
  ASSERT_EQ(r.outcome, RecordOutcome::recorded);
  // 240 s in steps of 0.1 s, with both ends sampled: 2400 + 1.
  EXPECT_EQ(r.samples, 2401);
  EXPECT_EQ(r.total, 240);
  // The last sample is at 360 s, and the position has moved one step beyond it.
  EXPECT_NEAR(position_, 360.1, 1e-6);
  const auto mi = lines(read_file(*dir_ / "still400.avi_MI.txt"));
  ASSERT_EQ(mi.size(), 2402u);
  EXPECT_EQ(mi[0], "Index\tRecordTime\tVideoTime\tMI");
  EXPECT_EQ(mi[1], "0\t0\t120\t0");
  EXPECT_EQ(mi[2], "1\t0.1\t120.1\t0");
  EXPECT_EQ(mi[3], "2\t0.2\t120.2\t0");
  EXPECT_EQ(mi[4], "3\t0.3\t120.3\t0");
  EXPECT_EQ(mi[2401], "2400\t240\t360\t0");
  EXPECT_EQ(read_file(*dir_ / "still400.avi_II.txt"), immobility_file(std::vector<int>(48, 1)));
}

TEST_F(Recording, StopsWhereTheVideoEnds) {
  // 203.5 s: the position, a running sum of 0.1 s steps, stays just
  // below 203.5 at its 836th sample, which is still taken.
  const RecordResult r = record("still.avi", 0);
  EXPECT_EQ(r.samples, 836);
  const auto mi = lines(read_file(*dir_ / "still.avi_MI.txt"));
  ASSERT_EQ(mi.size(), 837u);
  EXPECT_EQ(mi.back(), "835\t83.5\t203.5\t0");
  // 83.5 s fill 16 bins of 5 s; the 3.5 s left over get no verdict.
  EXPECT_EQ(read_file(*dir_ / "still.avi_II.txt"), immobility_file(std::vector<int>(16, 1)));
}

TEST_F(Recording, NothingWithoutTwoMinutesOfVideoAhead) {
  // A file of just 120 s, a start that leaves exactly 203.5 - 83.5 = 120 s, and no file: exactly
  // two minutes is already too little.
  for (auto [video, start] : {std::pair{"short.avi", 0.0}, {"still.avi", 83.5}, {"missing.avi", 0.0}}) {
    SCOPED_TRACE(video);
    // Another test may have left results for the same video, which would spoil the check that none
    // is written.
    std::remove((*dir_ / (std::string(video) + "_MI.txt")).c_str());
    testing::internal::CaptureStdout();
    const RecordResult r = record(video, start);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(r.outcome, RecordOutcome::not_enough_video);
    EXPECT_EQ(position_, start);
    EXPECT_FALSE(exists(*dir_ / (std::string(video) + "_MI.txt")));
  }
}

TEST_F(Recording, StoppedHalfWayLeavesCompleteFiles) {
  int checks = 0;
  RecordHooks hooks;
  // Says yes 130 times and no at the 131st call, so the 130 samples expected below mean one call
  // for each.
  hooks.keep_going = [&] { return ++checks <= 130; };
  const RecordResult r = record("still400.avi", 10, hooks, (*dir_ / "stopped"), Circle{0, 0, 10});
  ASSERT_EQ(r.outcome, RecordOutcome::cannot_write) << "no such folder yet";
  mkdir((*dir_ / "stopped").c_str(), 0755);
  // The failed attempt may have used up some calls; the second run needs all 130.
  checks = 0;
  const RecordResult s = record("still400.avi", 10, hooks, (*dir_ / "stopped"));
  EXPECT_EQ(s.samples, 130);
  const auto mi = lines(read_file(*dir_ / "stopped/still400.avi_MI.txt"));
  ASSERT_EQ(mi.size(), 131u);
  // Sample 129 is 12.9 s into the recording, which starts 120 s after position 10: 142.9 s of
  // video.
  EXPECT_EQ(mi.back(), "129\t12.9\t142.9\t0");
  EXPECT_EQ(read_file(*dir_ / "stopped/still400.avi_II.txt"), immobility_file({1, 1}));
}

TEST_F(Recording, AFileThatCannotBeCreatedStopsItAndKeepsOldResults) {
  const std::string out = *dir_ / "blocked";
  mkdir(out.c_str(), 0755);
  write_file(out + "/still400.avi_MI.txt", "earlier results\r\n");
  // A folder under the result's name cannot be opened for writing, whatever the user's
  // permissions.
  mkdir((out + "/still400.avi_II.txt").c_str(), 0755);  // in the way of the immobility file
  const RecordResult r = record("still400.avi", 0, {}, out);
  EXPECT_EQ(r.outcome, RecordOutcome::cannot_write);
  EXPECT_NE(r.error.find("still400.avi_II.txt"), std::string::npos) << r.error;
  // The movement file could have been opened, yet its old content must survive the failure of the
  // other one.
  EXPECT_EQ(read_file(out + "/still400.avi_MI.txt"), "earlier results\r\n");
  EXPECT_EQ(position_, 0.0);
}

TEST_F(Recording, AnEmptyRegionRecordsNotANumberAndRescoresAlike) {
  // A circle of radius 0 leaves no pixels to measure: the index is written as nan, and no bin
  // counts as immobile, in the recording or in rescoring.
  const RecordResult r = record("still.avi", 0, {}, "", Circle{0, 0, 0});
  EXPECT_EQ(r.total, 0);
  const auto mi = lines(read_file(*dir_ / "still.avi_MI.txt"));
  EXPECT_EQ(mi[1], "0\t0\t120\tnan");
  EXPECT_EQ(rescore_movement_file(*dir_ / "still.avi_MI.txt", *dir_ / "re.txt", 6, 2.5).total, 0);
}

TEST_F(Recording, RescoringARecordingGivesItsVerdicts) {
  // The coded frames change every 0.1 s by a varying number of blocks.
  for (double lt : {3.7, 2.5}) {
    // Opened without record(), whose fixed threshold arguments would not do here: both passes must
    // be given the same 50 and lt.
    media_open(m_, (*dir_ / "moving.avi").c_str(), Circle{0, 0, 24});
    position_ = 0;
    const RecordResult r = record_video(m_, position_, step_, "moving.avi", dir_->path(), 50, lt, {});
    ASSERT_EQ(r.samples, 2401);
    if (lt == 3.7) {  // bins hold 37 or 38 still samples: a mix of verdicts
      EXPECT_GT(r.total, 0);
      EXPECT_LT(r.total, 240);
    }
    const RescoreResult back = rescore_movement_file(*dir_ / "moving.avi_MI.txt", *dir_ / "re.txt", 50, lt);
    EXPECT_EQ(back.total, r.total);
    std::string recorded = read_file(*dir_ / "moving.avi_II.txt");
    // The two writers differ in form, not in verdicts: the recording heads its column Im.I where
    // rescoring writes ImI, and ends with one more line break.
    recorded.replace(0, std::string("Index\tIm.I").size(), "Index\tImI");
    EXPECT_EQ(read_file(*dir_ / "re.txt") + "\r\n", recorded);
  }
}

}  // namespace

namespace {

TEST(ResultFile, AFullDiskIsReportedNotSwallowed) {
  ResultFile f;
  // Linux's /dev/full opens normally but fails each write with "no space left".
  ASSERT_TRUE(f.open_keeping("/dev/full"));
  f.line("0\t0\t120\t0");
  // Checked before close(): the failure has to show as soon as the line is written, not when the
  // file is closed.
  EXPECT_FALSE(f.ok());
  EXPECT_NE(f.error().find("/dev/full"), std::string::npos);
  EXPECT_NE(f.error().find("No space left"), std::string::npos) << f.error();
  EXPECT_FALSE(f.close());
}

}  // namespace
