// kavrel-score: the same results as the window, for many videos at once.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#endif
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>

#include "analysis/number_format.h"
#include "scoring/json.h"
#include "scoring/result_file.h"
#include "support/broken_videos.h"
#include "support/fixtures.h"
#include "support/swim_scene.h"
#include "system/files.h"
#include "system/paths.h"

namespace {

const std::string kHeader =
    "file,immobility_s,bins,samples,status,latency_s,bouts,longest_bout_s,min1_s,min2_s,min3_s,min4_s,outside_pct,measure,"
    "movement_threshold,length_threshold\n";

// The test patterns move over their whole frame, so a circle's check finds
// movement just outside it: a whole recording of one says "circle misses
// movement: N% outside" and exits 1. (Circles over generated animals are
// ok: tests/core/test_locating.cpp.)
constexpr int kPatternExit = 1;

struct Outcome {
  int status;
  std::string out;  // standard output
};

Outcome score(const std::string& args) {
  TempDir tmp;
  const int rc = shell(std::string(KAVREL_SCORE) + " " + args + " > '" + tmp / "out" + "' 2> '" +
                              tmp / "err" + "'");
  return Outcome{rc, read_file(tmp / "out")};
}

class ScoreCli : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    write_coded_video(*dir_ / "a.avi", test_codecs()[2], 3700, 10);
    ASSERT_TRUE(run("ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=64x48:rate=10 -frames:v 3650 -c:v mpeg4 "
                    "-q:v 3 '" + *dir_ / "b.avi'"));
    ASSERT_TRUE(run("ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=64x48:rate=10 -frames:v 3700 -c:v libx264 "
                    "-g 12 -movflags +faststart '" + *dir_ / "c.mp4'"));
  }
  static void TearDownTestSuite() { delete dir_; }
  static TempDir* dir_;
};
TempDir* ScoreCli::dir_ = nullptr;

TEST_F(ScoreCli, JobsDoNotChangeResults) {
  TempDir one, two;
  const std::string videos = " '" + *dir_ / "a.avi' '" + *dir_ / "b.avi'";
  const Outcome r1 = score("record --x0 0 --y0 0 --r 20 --jobs 1 --out '" + one.path() + "'" + videos);
  const Outcome r2 = score("record --x0 0 --y0 0 --r 20 --jobs 2 --out '" + two.path() + "'" + videos);
  EXPECT_EQ(r1.status, kPatternExit);
  EXPECT_EQ(r2.status, kPatternExit);
  EXPECT_EQ(r1.out, r2.out);
  EXPECT_EQ(r1.out.substr(0, r1.out.find('\n') + 1), kHeader);
  for (const char* f : {"a.avi_MI.txt", "a.avi_II.txt", "b.avi_MI.txt", "b.avi_II.txt"}) {
    ASSERT_TRUE(exists(one / f)) << f;
    EXPECT_EQ(read_file(one / f), read_file(two / f)) << f;
  }
  const std::string mi = read_file(one / "a.avi_MI.txt");
  EXPECT_EQ(std::count(mi.begin(), mi.end(), '\n'), 2402);
}

TEST_F(ScoreCli, SeveralCirclesScoreLikeOneAtATime) {
  TempDir several, first, second;
  const std::string video = " '" + *dir_ / "b.avi'";
  ASSERT_EQ(score("record --circle 0,0,16 --circle 30,10,12 --out '" + several.path() + "'" + video).status,
            kPatternExit);
  ASSERT_EQ(score("record --x0 0 --y0 0 --r 16 --out '" + first.path() + "'" + video).status, kPatternExit);
  ASSERT_EQ(score("record --x0 30 --y0 10 --r 12 --out '" + second.path() + "'" + video).status, kPatternExit);
  EXPECT_EQ(read_file(several / "b.avi_c1_MI.txt"), read_file(first / "b.avi_MI.txt"));
  EXPECT_EQ(read_file(several / "b.avi_c1_II.txt"), read_file(first / "b.avi_II.txt"));
  EXPECT_EQ(read_file(several / "b.avi_c2_MI.txt"), read_file(second / "b.avi_MI.txt"));
  EXPECT_EQ(read_file(several / "b.avi_c2_II.txt"), read_file(second / "b.avi_II.txt"));
  EXPECT_NE(read_file(several / "b.avi_c1_MI.txt"), read_file(several / "b.avi_c2_MI.txt"));
}

TEST_F(ScoreCli, AMissingVideoFailsAloneAndIsNamed) {
  TempDir out;
  const Outcome r = score("record --x0 0 --y0 0 --r 20 --out '" + out.path() + "' '" + *dir_ / "a.avi' '" + *dir_ /
                          "gone.avi' '" + *dir_ / "b.avi'");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(*dir_ / "gone.avi,-1,0,0,cannot open video"), std::string::npos) << r.out;
  EXPECT_TRUE(exists(out / "a.avi_II.txt"));
  EXPECT_TRUE(exists(out / "b.avi_II.txt"));
}

TEST_F(ScoreCli, BadUsageIsRefusedBeforeAnyWork) {
  TempDir out;
  const std::string tail = " --out '" + out.path() + "' '" + *dir_ / "a.avi'";
  for (const char* bad : {"record --r 8193", "record --x0 -1", "record --movement-threshold abc",
                          "record --length-threshold 5.1", "record --circle 1,2", "record --jobs 0",
                          "record --frobnicate 1", "score", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(score(std::string(bad) + tail).status, 2);
  }
  EXPECT_FALSE(exists(out / "a.avi_MI.txt"));
  EXPECT_EQ(score("record --out '" + *dir_ / "no/such/folder' '" + *dir_ / "a.avi'").status, 1);
  const Outcome help = score("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Example:"), std::string::npos);
}

TEST_F(ScoreCli, RescoreAndBatchWriteWhatTheWindowWrites) {
  TempDir work;
  ASSERT_EQ(score("record --x0 0 --y0 0 --r 20 --movement-threshold 50 --out '" + work.path() + "' '" + *dir_ / "a.avi'").status,
            kPatternExit);
  const Outcome r = score("rescore --movement-threshold 50 --length-threshold 3.7 '" + work / "a.avi_MI.txt'");
  EXPECT_EQ(r.status, kPatternExit) << "the recording's circle check holds for any thresholds";
  const std::string ii = read_file(work / "ImmobilityIndex.txt");
  const std::size_t at = ii.rfind('\t');
  const std::string total = ii.substr(at + 1);
  EXPECT_NE(r.out.find(work / "a.avi_MI.txt," + total + ",48,2401,circle misses movement: "), std::string::npos)
      << r.out << ii;

  write_file(work / "list.txt", "a.avi_MI.txt\nmissing_MI.txt\n");
  std::remove((work / "ImmobilityIndex.txt").c_str());
  const Outcome b = score("batch --movement-threshold 50 --length-threshold 3.7 '" + work / "list.txt'");
  EXPECT_EQ(b.status, 1);
  EXPECT_EQ(read_file(work / "Immobility_Time.txt"), "a.avi_MI.txt\t" + total + "\r\nmissing_MI.txt\t-1\r\n");
  EXPECT_FALSE(exists(work / "ImmobilityIndex.txt")) << "entries of one folder would overwrite one another's";
  TempDir elsewhere;
  EXPECT_EQ(score("batch --out '" + elsewhere.path() + "' '" + work / "list.txt'").status, 1);
  EXPECT_TRUE(exists(elsewhere / "Immobility_Time.txt")) << "--out is honoured";

  // No row is ok whose total did not reach the batch file.
  write_file(work / "whole.txt", "a.avi_MI.txt\n");
  TempDir blocked;
  ASSERT_TRUE(make_dir(blocked / "Immobility_Time.txt"));
  const Outcome lost = score("batch --movement-threshold 50 --out '" + blocked.path() + "' '" + work / "whole.txt'");
  EXPECT_EQ(lost.status, 1);
  EXPECT_NE(lost.out.find(",cannot write " + blocked / "Immobility_Time.txt"), std::string::npos) << lost.out;
  EXPECT_EQ(lost.out.find(",ok,"), std::string::npos) << lost.out;
}

TEST_F(ScoreCli, CalibrateAndPlot) {
  TempDir work;
  ASSERT_EQ(score("record --x0 0 --y0 0 --r 20 --out '" + work.path() + "' '" + *dir_ / "a.avi' '" + *dir_ / "b.avi'").status,
            kPatternExit);
  write_file(work / "human.csv", "file,start_s,end_s\na.avi,130,150\nb.avi,,\n");
  const std::string files = " '" + work / "a.avi_MI.txt' '" + work / "b.avi_MI.txt'";
  const Outcome c = score("calibrate --manual '" + work / "human.csv' --plots '" + work.path() + "'" + files);
  EXPECT_EQ(c.status, 0);
  EXPECT_NE(c.out.find("Best thresholds: Movement Threshold "), std::string::npos) << c.out;
  EXPECT_NE(c.out.find("\na.avi,20,"), std::string::npos) << c.out;
  for (const char* plot : {"a.avi_MI.svg", "b.avi_MI.svg", "human_vs_kavrel.svg", "bland_altman.svg"})
    EXPECT_EQ(read_file(work / plot).substr(0, 5), "<?xml") << plot;
  EXPECT_EQ(c.out.find("noise floor"), std::string::npos);
  // A choice below what the empty arena's noise needs is pointed out.
  const Outcome noisy = score("calibrate --noise-floor 256 --manual '" + work / "human.csv'" + files);
  EXPECT_NE(noisy.out.find("is below the noise floor 256.0 of the empty arena"), std::string::npos) << noisy.out;

  write_file(work / "partial.csv", "file,start_s,end_s\na.avi,130,150\n");
  TempDir err;
  const int rc = shell(std::string(KAVREL_SCORE) + " calibrate --manual '" + work / "partial.csv'" + files +
                              " > /dev/null 2> '" + err / "e" + "'");
  EXPECT_EQ(rc, 1);
  EXPECT_NE(read_file(err / "e").find("b.avi_MI.txt: no human scores for b.avi"), std::string::npos);
  EXPECT_EQ(score("calibrate" + files).status, 2) << "--manual is required";

  const Outcome p = score("plot --movement-threshold 30 '" + work / "a.avi_MI.txt'");
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.out, work / "a.avi_MI.svg\n");
}

// The shared swim test, rated bin by bin: calibrate reads the rated file as
// it is, chooses by the bins, and says how well it carries.
TEST(ScoreCliRealClip, CalibratesOnTheRatedSwimTest) {
  const std::string clip = real_clip("swim_test_mouse_h264.mp4");
  if (clip.empty()) {
    if (real_clips_required()) FAIL() << "no swim_test_mouse_h264.mp4 (set KAVREL_DATA_DIR)";
    GTEST_SKIP() << "the shared swim test is not here";
  }
  const std::string rated = folder_of(clip) + "/swim_test_mouse_h264_rated_bins.csv";
  TempDir work;
  ASSERT_EQ(score("record --start 0 --skip 60 --circle 4,46,75 --out '" + work.path() + "' '" + clip + "'").status, 0);
  const std::string mi = " '" + work / "swim_test_mouse_h264.mp4_MI.txt'";
  const auto kappa_after = [](const std::string& out, const std::string& what) {
    const std::size_t at = out.find(what);
    return at == std::string::npos ? -9.0 : std::atof(out.c_str() + at + what.size());
  };
  // At the defaults, on the 28 bins rated with high confidence.
  const Outcome at_defaults = score("calibrate --confidence high --manual '" + rated + "'" + mi);
  ASSERT_EQ(at_defaults.status, 0) << at_defaults.out;
  EXPECT_NE(at_defaults.out.find("bins agreeing: "), std::string::npos) << at_defaults.out;
  EXPECT_NE(at_defaults.out.find(" of 28 ("), std::string::npos) << at_defaults.out;
  const double best = kappa_after(at_defaults.out, "Cohen's kappa: ");
  EXPECT_GE(best, 0.78) << "no worse than the defaults' kappa on the firm bins" << at_defaults.out;
  // One video: each half is judged by the thresholds the other half chose.
  EXPECT_NE(at_defaults.out.find("Leave one out (each half of the video"), std::string::npos) << at_defaults.out;
  EXPECT_NE(at_defaults.out.find("\nswim_test_mouse_h264.mp4 (second half),"), std::string::npos) << at_defaults.out;
  const Outcome all = score("calibrate --manual '" + rated + "'" + mi);
  ASSERT_EQ(all.status, 0) << all.out;
  EXPECT_NE(all.out.find(" of 48 ("), std::string::npos) << all.out;
  EXPECT_GE(kappa_after(all.out, "Cohen's kappa: "), 0.26) << all.out;
  EXPECT_EQ(score("summarize --confidence high" + mi).status, 2) << "--confidence is for calibrate";
}

// The relative movement on the rated swim test: a circle twice the size and
// off the animal's centre gives the same verdicts, and the total is near
// the rated one (the index's is twice it). Re-scoring keeps the measure.
TEST(ScoreCliRealClip, TheRelativeMovementIsTheAnimalsInAnyCircle) {
  const std::string clip = real_clip("swim_test_mouse_h264.mp4");
  if (clip.empty()) {
    if (real_clips_required()) FAIL() << "no swim_test_mouse_h264.mp4 (set KAVREL_DATA_DIR)";
    GTEST_SKIP() << "the shared swim test is not here";
  }
  int rated = 0;
  std::istringstream rows(read_file(folder_of(clip) + "/swim_test_mouse_h264_rated_bins.csv"));
  std::string row;
  std::getline(rows, row);
  while (std::getline(rows, row)) rated += row.find(",1,") != std::string::npos ? 5 : 0;
  ASSERT_EQ(rated, 80);
  TempDir work;
  const Outcome got = score("record --measure relative --start 0 --skip 60 --circle 4,46,75 --circle 0,21,100 --out '" +
                            work.path() + "' '" + clip + "'");
  ASSERT_EQ(got.status, 0) << got.out;
  // One stretch at a time (the window's way) writes the bytes the stretches taken at once do.
  ASSERT_TRUE(make_dir(work / "one"));
  ASSERT_EQ(score("record --jobs 1 --measure relative --start 0 --skip 60 --circle 4,46,75 --circle 0,21,100 --out '" +
                  work / "one" + "' '" + clip + "'").status, 0);
  for (const char* f : {"_c1_MI.txt", "_c1_II.txt", "_c1_run.json", "_c2_MI.txt", "_c2_II.txt", "_c2_run.json"})
    EXPECT_EQ(read_file(work / (std::string("one/swim_test_mouse_h264.mp4") + f)),
              read_file(work / (std::string("swim_test_mouse_h264.mp4") + f))) << f;
  std::vector<std::string> verdicts;
  std::vector<int> totals;
  for (int k = 1; k <= 2; ++k) {
    const std::string base = work / ("swim_test_mouse_h264.mp4_c" + std::to_string(k));
    EXPECT_NE(read_file(base + "_run.json").find("\"measure\": \"relative\""), std::string::npos);
    std::istringstream ii(read_file(base + "_II.txt"));
    std::string line, bins;
    int total = -1;
    while (std::getline(ii, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.rfind("Im. Time\t", 0) == 0)
        total = std::atoi(line.c_str() + 9);
      else if (line.size() > 2 && line[line.size() - 2] == '\t')
        bins += line.back();
    }
    ASSERT_EQ(bins.size(), 48u) << base;
    EXPECT_NEAR(total, rated, 20) << base;
    verdicts.push_back(bins);
    totals.push_back(total);
  }
  int same = 0;
  for (std::size_t b = 0; b < 48; ++b) same += verdicts[0][b] == verdicts[1][b];
  EXPECT_GE(same, 46) << verdicts[0] << "\n" << verdicts[1];
  // Only the Length Threshold given: the Movement Threshold is the measure's, not the index's 6.
  const std::string mi = " '" + work / "swim_test_mouse_h264.mp4_c1_MI.txt'";
  const Outcome again = score("rescore --length-threshold 2.5" + mi);
  EXPECT_NE(again.out.find("," + std::to_string(totals[0]) + ",48,2401,ok,"), std::string::npos) << again.out;
  // Another measure asked: its numbers are still the recording's measure's, and it says so.
  ASSERT_EQ(shell(std::string(KAVREL_SCORE) + " rescore --measure index" + mi + " > '" + work / "out'" + " 2> '" +
                  work / "err'"), 0);
  EXPECT_NE(read_file(work / "out").find("," + std::to_string(totals[0]) + ",48,2401,ok,"), std::string::npos);
  EXPECT_NE(read_file(work / "err").find("scored as the relative it was recorded with, not the index given"),
            std::string::npos) << read_file(work / "err");
  EXPECT_EQ(score("record --measure silhouette --circle 4,46,75 '" + clip + "'").status, 2);
}

// The index in a circle much larger than the animal's range: its swimming
// before the window reads under the Movement Threshold, so no verdict could
// be mobile; the status says so (the located circle's is ok), and says it
// again only while a re-scoring's threshold is above the swimming.
TEST(ScoreCliRealClip, TheIndexSaysWhenTheCircleDilutesIt) {
  const std::string clip = real_clip("swim_test_mouse_h264.mp4");
  if (clip.empty()) {
    if (real_clips_required()) FAIL() << "no swim_test_mouse_h264.mp4 (set KAVREL_DATA_DIR)";
    GTEST_SKIP() << "the shared swim test is not here";
  }
  TempDir work;
  const Outcome got =
      score("record --start 0 --skip 60 --circle 4,46,75 --circle 0,21,100 --out '" + work.path() + "' '" + clip + "'");
  EXPECT_EQ(got.status, 1) << got.out;
  const std::string dilutes = "circle dilutes movement: the swimming before the window reads ";
  std::istringstream rows(got.out);
  std::string header, c1, c2;
  std::getline(rows, header);
  std::getline(rows, c1);
  std::getline(rows, c2);
  EXPECT_NE(c1.find(",ok,"), std::string::npos) << c1;
  EXPECT_NE(c2.find("," + dilutes), std::string::npos) << c2;
  EXPECT_NE(c2.find(" against a Movement Threshold of 6,"), std::string::npos) << c2;
  const double swimming = std::atof(c2.c_str() + c2.find(dilutes) + dilutes.size());
  EXPECT_GT(swimming, 3.0);
  EXPECT_LT(swimming, 6.0);
  EXPECT_NE(read_file(work / "swim_test_mouse_h264.mp4_c2_run.json").find("\"swimming_index\": "), std::string::npos);
  EXPECT_NE(read_file(work / "swim_test_mouse_h264.mp4_c2_run.json").find("\"dilution_check\": \"window and skip\""),
            std::string::npos);
  // The located circle alone: its window swims well over the threshold, so the skip is not looked at, and
  // a re-scoring whose threshold the window does not clear so cannot judge it.
  ASSERT_TRUE(make_dir(work / "alone"));
  EXPECT_EQ(score("record --start 0 --skip 60 --circle 4,46,75 --out '" + work / "alone" + "' '" + clip + "'").status, 0);
  const std::string c1_record = read_file(work / "alone/swim_test_mouse_h264.mp4_run.json");
  EXPECT_NE(c1_record.find("\"dilution_check\": \"window\""), std::string::npos) << c1_record;
  EXPECT_EQ(c1_record.find("\"swimming_index\""), std::string::npos) << c1_record;
  const Outcome higher =
      score("rescore --movement-threshold 7 --length-threshold 2.5 '" + work / "alone/swim_test_mouse_h264.mp4_MI.txt'");
  EXPECT_EQ(higher.status, 1);
  EXPECT_NE(higher.out.find(",dilution not judged: the swimming in the window reads 8."), std::string::npos) << higher.out;

  // Judged again by the threshold it is scored with.
  const std::string mi = " '" + work / "swim_test_mouse_h264.mp4_c2_MI.txt'";
  const Outcome as_recorded = score("rescore" + mi);
  EXPECT_EQ(as_recorded.status, 1);
  EXPECT_NE(as_recorded.out.find("," + dilutes), std::string::npos) << as_recorded.out;
  const Outcome lower = score("rescore --movement-threshold 3 --length-threshold 2.5" + mi);
  EXPECT_EQ(lower.status, 0) << lower.out;
  EXPECT_NE(lower.out.find(",ok,"), std::string::npos) << lower.out;
  // Its verdicts were judged by the recording's threshold: so is their summary.
  const Outcome verdicts = score("summarize '" + work / "swim_test_mouse_h264.mp4_c2_II.txt'");
  EXPECT_EQ(verdicts.status, 1);
  EXPECT_NE(verdicts.out.find("," + dilutes), std::string::npos) << verdicts.out;

  // A skip too short to show the swimming: nothing is said of it.
  ASSERT_TRUE(make_dir(work / "short"));
  const Outcome short_skip =
      score("record --start 0 --skip 20 --circle 0,21,100 --out '" + work / "short" + "' '" + clip + "'");
  EXPECT_EQ(short_skip.status, 0) << short_skip.out;
  EXPECT_EQ(read_file(work / "short/swim_test_mouse_h264.mp4_run.json").find("swimming_index"), std::string::npos);
}

// A video's result set (every file of every circle, the records of the run
// among them) replaces the earlier one whole or not at all.
TEST_F(ScoreCli, AResultSetIsReplacedWholeOrNotAtAll) {
  TempDir out;
  const std::vector<std::string> files = {"a.avi_MI.txt", "a.avi_II.txt", "a.avi_run.json"};
  for (const std::string& f : files) write_file(out / f, "earlier " + f);
  const std::string args = "record --jobs 1 --x0 0 --y0 0 --r 20 --out '" + out.path() + "' '" + *dir_ / "a.avi'";
  Outcome r;
#ifndef _WIN32  // no file size limit there to make a full disk with
  {
    const FileSizeLimit full_disk(20000);  // room for the summary, not for the movement index
    r = score(args);
  }
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(",write failed: "), std::string::npos) << r.out;
  for (const std::string& f : files) {
    EXPECT_EQ(read_file(out / f), "earlier " + f) << f;
    EXPECT_FALSE(exists(out / (f + ".part"))) << f;
  }
#endif
  // A record of the run that cannot be made stops the run before anything is replaced.
  std::remove((out / "a.avi_run.json").c_str());
  ASSERT_TRUE(make_dir(out / "a.avi_run.json"));
  r = score(args);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("cannot write " + out / "a.avi_run.json: Is a directory"), std::string::npos) << r.out;
  for (const std::string& f : {files[0], files[1]}) EXPECT_EQ(read_file(out / f), "earlier " + f) << f;
#ifndef _WIN32  // Windows has no FIFOs
  // A FIFO named like a temporary file is refused, not waited on.
  ASSERT_EQ(rmdir((out / "a.avi_run.json").c_str()), 0);
  ASSERT_EQ(mkfifo((out / "a.avi_MI.txt.part").c_str(), 0644), 0);
  const int rc = shell("timeout 120 " + std::string(KAVREL_SCORE) + " " + args + " > '" + out / "fifo.csv" +
                              "' 2> /dev/null");
  EXPECT_EQ(rc, 1) << "124: it waited on the FIFO";
  EXPECT_NE(read_file(out / "fifo.csv").find("a.avi_MI.txt: not a regular file"), std::string::npos)
      << read_file(out / "fifo.csv");
#endif
}

TEST_F(ScoreCli, BrokenVideosFailOneByOneWithTheirReasons) {
  TempDir broken, out;
  std::string inputs;
  for (const BrokenVideo& b : make_broken_videos(broken)) inputs += " '" + broken / b.name + "'";
  const Outcome r = score("record --x0 0 --y0 0 --r 20 --out '" + out.path() + "'" + inputs + " '" + *dir_ / "a.avi'");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(broken / "folder.avi,-1,0,0,cannot open video: cannot open: Is a directory"),
            std::string::npos) << r.out;
#ifndef _WIN32
  EXPECT_NE(r.out.find(broken / "fifo.avi,-1,0,0,cannot open video: cannot open: not a regular file"),
            std::string::npos) << r.out;
#endif
  EXPECT_NE(r.out.find(broken / "claims_16000.y4m,-1,0,0,cannot open video: frame size 16000x16000 is larger"),
            std::string::npos) << r.out;
  // Cut in half, it is still the 60 s its header promises: too short either way.
  EXPECT_NE(r.out.find(broken / "cut50.avi,-1,0,0,\"too short: 60 s"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(*dir_ / "a.avi,"), std::string::npos);
  EXPECT_TRUE(exists(out / "a.avi_MI.txt")) << "the good video is scored";
}

TEST_F(ScoreCli, StatusesAndExitTellAWholeResultFromOneThatIsNot) {
  TempDir out;
  const std::string whole = read_file(*dir_ / "c.mp4");
  write_file(out / "cut.mp4", whole.substr(0, whole.size() / 2));
  const Outcome r = score("record --x0 0 --y0 0 --r 20 --out '" + out.path() + "' '" + *dir_ / "c.mp4' '" +
                          out / "cut.mp4'");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(*dir_ / "c.mp4,240,48,2401,circle misses movement: 9% outside,0,1,240,60,60,60,60,9.5,index,6,2.5\n"),
            std::string::npos) << r.out;
  EXPECT_NE(r.out.find(out / "cut.mp4,"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(",2401,damaged: frames end at "), std::string::npos) << r.out;
  // A transport stream cut inside a packet, before the window starts: not a
  // recording too short, a file whose frames end where the cut fell.
  ASSERT_TRUE(run("ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=64x48:rate=10 -frames:v 1500 -c:v mpeg4 '" +
                  out / "whole.ts'"));
  const std::string ts = read_file(out / "whole.ts");
  write_file(out / "cut.ts", ts.substr(0, ts.size() / 2 / 188 * 188 + 100));
  const Outcome cut = score("record --x0 0 --y0 0 --r 20 --out '" + out.path() + "' '" + out / "cut.ts'");
  EXPECT_EQ(cut.status, 1);
  EXPECT_NE(cut.out.find(out / "cut.ts,-1,0,0,damaged: frames end at "), std::string::npos) << cut.out;

  // A circle with no pixel in the frame writes nothing.
  const Outcome empty = score("record --x0 600 --y0 400 --r 20 --out '" + out.path() + "' '" + *dir_ / "a.avi'");
  EXPECT_EQ(empty.status, 1);
  EXPECT_NE(empty.out.find(",-1,0,0,empty circle"), std::string::npos) << empty.out;
  EXPECT_FALSE(exists(out / "a.avi_MI.txt"));
  EXPECT_FALSE(exists(out / "a.avi_MI.txt.part"));
}

TEST_F(ScoreCli, NoInputOfARunCanSpoilAnothersResults) {
  TempDir out, d1, d2;
  ASSERT_TRUE(run("cp '" + *dir_ / "a.avi' '" + d1 / "rat.avi' && cp '" + *dir_ / "b.avi' '" + d2 / "rat.avi'"));
  write_file(out / "rat.avi_MI.txt", "earlier\r\n");
  for (const std::string& twice : {" --jobs 2 '" + d1 / "rat.avi' '" + d1 / "rat.avi'",
                                   " --out '" + out.path() + "' '" + d1 / "rat.avi' '" + d2 / "rat.avi'",
                                   " '" + d1 / "rat.avi' '" + d1.path() + "/./rat.avi'"}) {
    SCOPED_TRACE(twice);
    const Outcome r = score("record --x0 0 --y0 0 --r 20" + twice);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(exists(d1 / "rat.avi_MI.txt"));
  EXPECT_EQ(read_file(out / "rat.avi_MI.txt"), "earlier\r\n");

  // Another run holds the result: this one is refused, the other's file untouched.
  ResultFile theirs;
  ASSERT_TRUE(theirs.open(out / "rat.avi_MI.txt"));
  theirs.line("theirs");
  const Outcome locked = score("record --x0 0 --y0 0 --r 20 --out '" + out.path() + "' '" + d1 / "rat.avi'");
  EXPECT_EQ(locked.status, 1);
  EXPECT_NE(locked.out.find("in use by another run"), std::string::npos) << locked.out;
  EXPECT_EQ(read_file(out / "rat.avi_MI.txt"), "earlier\r\n");
  ASSERT_TRUE(theirs.commit());
  EXPECT_EQ(read_file(out / "rat.avi_MI.txt"), "theirs\r\n");
  write_file(out / "rat.avi_MI.txt", "earlier\r\n");

  // Re-scoring: two inputs of one folder each get verdicts of their own;
  // two of one name sent to one --out folder would write one file, and are refused.
  ASSERT_EQ(score("record --x0 0 --y0 0 --r 20 '" + d1 / "rat.avi' '" + d2 / "rat.avi'").status, kPatternExit);
  ASSERT_TRUE(run("cp '" + d1 / "rat.avi_MI.txt' '" + d1 / "copy_MI.txt'"));
  EXPECT_EQ(score("rescore '" + d1 / "rat.avi_MI.txt' '" + d1 / "copy_MI.txt'").status, kPatternExit);
  EXPECT_FALSE(exists(d1 / "ImmobilityIndex.txt"));
  EXPECT_TRUE(exists(d1 / "rat.avi_ImmobilityIndex.txt"));
  EXPECT_TRUE(exists(d1 / "copy_ImmobilityIndex.txt"));
  EXPECT_EQ(score("rescore --out '" + out.path() + "' '" + d1 / "rat.avi_MI.txt' '" + d2 / "rat.avi_MI.txt'").status, 2);
  EXPECT_FALSE(exists(out / "rat.avi_ImmobilityIndex.txt"));
  const Outcome to_out = score("rescore --out '" + out.path() + "' '" + d1 / "rat.avi_MI.txt'");
  EXPECT_EQ(to_out.status, kPatternExit) << to_out.out;
  EXPECT_TRUE(exists(out / "ImmobilityIndex.txt")) << "--out is honoured";
  EXPECT_FALSE(exists(d1 / "ImmobilityIndex.txt"));
}

#ifndef _WIN32  // Windows' names hold no line breaks
TEST_F(ScoreCli, ANewlineInAFileNameCannotForgeARow) {
  TempDir out;
  const std::string odd = out / "x.avi\nr 0 180 48 2401 rat7.avi";
  ASSERT_TRUE(run("cp '" + *dir_ / "a.avi' '" + odd + "'"));
  const Outcome r = score("record --x0 0 --y0 0 --r 20 '" + odd + "'");
  EXPECT_EQ(r.status, kPatternExit);
  EXPECT_EQ(r.out, kHeader + "\"" + odd + "\",0,48,2401,circle misses movement: 28% outside,,0,0,0,0,0,0,27.8,index,6,2.5\n");
}
#endif

TEST_F(ScoreCli, OptionRulesAndAFailedSummary) {
  TempDir out;
  EXPECT_EQ(score("record --x0 1 --circle 0,0,10 '" + *dir_ / "a.avi'").status, 2) << "--x0 with --circle";
  ASSERT_TRUE(run("cp '" + *dir_ / "a.avi' '" + out / "--odd.avi'"));
  const int dashed = shell("cd '" + out.path() + "' && " + KAVREL_SCORE +
                                  " record --x0 0 --y0 0 --r 20 -- --odd.avi > /dev/null 2>&1");
  EXPECT_EQ(dashed, kPatternExit);
  EXPECT_TRUE(exists(out / "--odd.avi_MI.txt"));
  for (const char* command : {"record --x0 0 --y0 0 --r 20 '", "rescore --out /tmp '"}) {
    SCOPED_TRACE(command);
    const std::string input = std::string(command).rfind("record", 0) == 0 ? out / "--odd.avi" : out / "--odd.avi_MI.txt";
    const int rc = shell(std::string(KAVREL_SCORE) + " " + command + input + "' > /dev/full 2> /dev/null");
    EXPECT_EQ(rc, 1) << "a summary that cannot be written is a failure";
  }
}

#ifndef _WIN32  // the command is written for a POSIX shell
// Every recording's record holds the command that records it again: run in
// a folder of its own beside a copy of the video, it writes the same result
// files byte for byte. A table's two circles with thresholds of their own
// and the relative movement; a tail suspension protocol.
TEST_F(ScoreCli, EachRecordHoldsTheCommandThatRecordsItAgain) {
  struct Case {
    const char* name;
    std::string args;  // after "record", in a folder with a.avi
    std::vector<std::string> files;
  };
  const std::vector<Case> cases = {
      {"a table, two circles, relative",
       "--table sessions.csv --measure relative --skip 30 --span 60",
       {"a.avi_c1_MI.txt", "a.avi_c1_II.txt", "a.avi_c2_MI.txt", "a.avi_c2_II.txt"}},
      {"tail suspension", "--skip 0 --span 360 --x0 4 --y0 2 --r 17.25 a.avi", {"a.avi_MI.txt", "a.avi_II.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir first, again;
    for (const TempDir* d : {&first, &again}) ASSERT_TRUE(run("cp '" + *dir_ / "a.avi' '" + d->path() + "/'"));
    write_file(first / "sessions.csv", "file,x0,y0,r,movement_threshold,length_threshold\n"
                                       "a.avi,0,0,20,0.75,2\na.avi,16,8,14,,3.5\n");
    shell("cd '" + first.path() + "' && " + std::string(KAVREL_SCORE) + " record " + c.args + " > /dev/null 2>&1");
    const std::string record = first / (c.files[0].substr(0, c.files[0].size() - 7) + "_run.json");
    JsonValue json;
    ASSERT_TRUE(parse_json(read_file(record), json)) << record;
    const JsonValue* command = json.find("command");
    ASSERT_NE(command, nullptr) << read_file(record);
    ASSERT_EQ(command->text.rfind("kavrel-score record ", 0), 0u) << command->text;
    write_file(again / "replay.sh", command->text + "\n");
    const std::string bin = std::string(KAVREL_SCORE).substr(0, std::string(KAVREL_SCORE).rfind('/'));
    shell("cd '" + again.path() + "' && PATH='" + bin + "':\"$PATH\" sh replay.sh > /dev/null 2>&1");
    for (const std::string& f : c.files) {
      ASSERT_TRUE(exists(first / f)) << f;
      EXPECT_EQ(read_file(again / f), read_file(first / f)) << f << " from " << command->text;
    }
  }
}
#endif

// Signals and process groups: POSIX's (a Windows batch's Ctrl-C is checked
// under Wine by tests/windows/wine_check.sh).
#ifndef _WIN32
TEST_F(ScoreCli, AnInterruptPrintsTheVideosDoneAndLeavesNoWorker) {
  TempDir out;
  ASSERT_TRUE(run("ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=640x480:rate=10 -frames:v 3650 -c:v mpeg4 "
                  "-q:v 8 '" + out / "big.avi'"));
  ASSERT_TRUE(run("setsid sh -c '" + std::string(KAVREL_SCORE) + " record --jobs 1 --x0 0 --y0 0 --r 20 \"$0\" \"$1\" "
                  "> \"$2/out\" 2> /dev/null; echo $? > \"$2/rc\"' '" + *dir_ / "a.avi' '" + out / "big.avi' '" +
                  out.path() + "' & echo $! > '" + out / "pid'"));
  const int pid = std::stoi(read_file(out / "pid"));
  // The first video's row comes as soon as it is done; the second is then under way.
  ASSERT_TRUE(wait_until([&] {
    const std::string part = read_file(out / "big.avi_MI.txt.part");
    return read_file(out / "out").find("a.avi,") != std::string::npos &&
           std::count(part.begin(), part.end(), '\n') > 10;
  }));
  ASSERT_EQ(::kill(-pid, SIGINT), 0);  // as Ctrl-C does: the whole group
  // The shell creates the file before it writes the code into it.
  ASSERT_TRUE(wait_until([&] { return !read_file(out / "rc").empty(); }));
  EXPECT_EQ(read_file(out / "rc"), "130\n");
  EXPECT_EQ(read_file(out / "out"), kHeader + *dir_ / "a.avi,0,48,2401,circle misses movement: 28% outside,,0,0,0,0,0,0,27.8,index,6,2.5\n");
  EXPECT_TRUE(wait_until([&] { return ::kill(-pid, 0) != 0; })) << "no worker left";
  EXPECT_FALSE(exists(out / "big.avi_MI.txt"));
  std::vector<std::string> names;
  ASSERT_TRUE(platform::names_in(out.path(), names));
  for (const std::string& n : names) EXPECT_EQ(n.find(".part"), std::string::npos) << n << " left behind";
}

// An interrupt while a worker puts its results in place waits for it: the
// result set in place is the new one whole, never new and old mixed. The
// worker is held after its first rename by strace, as long as it takes to
// interrupt the program then.
TEST_F(ScoreCli, AnInterruptDuringTheRenamesWaitsForThemToEnd) {
  TempDir out, fresh;
  const std::string video = *dir_ / "a.avi";
  ASSERT_EQ(score("record --circle 0,0,20 --out '" + out.path() + "' '" + video + "'").status, kPatternExit);
  ASSERT_EQ(score("record --circle 0,0,10 --out '" + fresh.path() + "' '" + video + "'").status, 0);
  const std::string earlier = read_file(out / "a.avi_MI.txt");
  // LeakSanitizer cannot work under a tracer (it fails the exit): it is off for the traced run.
  ASSERT_TRUE(run("setsid sh -c 'ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o /dev/null -e trace=rename,renameat,renameat2 "
                  "-e inject=rename,renameat,renameat2:delay_exit=4000000:when=1 \"$0\" record --jobs 1 "
                  "--circle 0,0,10 --out \"$1\" \"$2\" > /dev/null 2>&1; echo $? > \"$1/rc\"' '" +
                  std::string(KAVREL_SCORE) + "' '" + out.path() + "' '" + video + "' & echo $! > '" + out / "sid'"));
  const std::string sid = read_file(out / "sid").substr(0, read_file(out / "sid").find('\n'));
  // Its movement indexes are in place, the rest not yet: interrupt it there.
  ASSERT_TRUE(wait_until([&] { return read_file(out / "a.avi_MI.txt") != earlier; }));
  ASSERT_NE(read_file(out / "a.avi_run.json").find("\"r\": 20}"), std::string::npos) << "the worker was not held";
  ASSERT_TRUE(run("pgrep -o -s " + sid + " -x kavrel-score > '" + out / "parent'"));
  ASSERT_EQ(::kill(std::stoi(read_file(out / "parent")), SIGINT), 0);
  ASSERT_TRUE(wait_until([&] { return !read_file(out / "rc").empty(); }));
  EXPECT_EQ(read_file(out / "rc"), "130\n");
  for (const char* f : {"a.avi_MI.txt", "a.avi_II.txt"}) EXPECT_EQ(read_file(out / f), read_file(fresh / f)) << f;
  EXPECT_NE(read_file(out / "a.avi_run.json").find("\"r\": 10}"), std::string::npos);
}

// --jobs 1 is one thread in every process: a cluster or GNU parallel task
// has one core, and decoder threads or a helper would compete with the
// other tasks (FFmpeg gives H.264 threads of its own unless told not to).
TEST_F(ScoreCli, OneJobRunsOnOneThread) {
  TempDir out;
  ASSERT_TRUE(run("ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=640x480:rate=25 -t 150 -c:v libx264 "
                  "-preset ultrafast -bf 0 '" + out / "h.mp4'"));
  ASSERT_TRUE(run("setsid " + std::string(KAVREL_SCORE) + " record --jobs 1 --skip 0 --span 140 --x0 0 --y0 0 "
                  "--r 20 '" + out / "h.mp4' > /dev/null 2>&1 & echo $! > '" + out / "pid'"));
  const int pid = std::stoi(read_file(out / "pid"));
  // Once it samples, every process of its session: one thread each.
  ASSERT_TRUE(wait_until([&] {
    const std::string part = read_file(out / "h.mp4_MI.txt.part");
    return std::count(part.begin(), part.end(), '\n') > 10;
  }));
  ASSERT_TRUE(run("ps -L --sid " + std::to_string(pid) + " -o pid=,lwp= > '" + out / "threads'"));
  ::kill(-pid, SIGKILL);
  const std::string threads = read_file(out / "threads");
  std::set<std::string> processes;
  int count = 0;
  for (std::istringstream lines(threads); lines;) {
    std::string process, thread;
    if (lines >> process >> thread) processes.insert(process), ++count;
  }
  EXPECT_GE(processes.size(), 2u) << "the parent and its worker:\n" << threads;
  EXPECT_EQ(count, static_cast<int>(processes.size())) << threads;
  EXPECT_TRUE(wait_until([&] { return ::kill(-pid, 0) != 0; }));
}

TEST_F(ScoreCli, AKilledRecordingKeepsEverySampleTakenWholeAndTheEarlierResult) {
  TempDir out;
  // Frames large enough that the recording takes a few seconds.
  ASSERT_TRUE(run("ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=640x480:rate=10 -frames:v 3650 -c:v mpeg4 "
                  "-q:v 8 '" + out / "big.avi'"));
  const std::string mi = out / "big.avi_MI.txt";
  write_file(mi, "an earlier complete result\r\n");
  // Its own process group, so the kill reaches the worker too.
  ASSERT_TRUE(run("setsid " + std::string(KAVREL_SCORE) + " record --jobs 1 '" + out / "big.avi' > /dev/null 2>&1 & "
                  "echo $! > '" + out / "pid'"));
  const int pid = std::stoi(read_file(out / "pid"));
  // The recording goes to a temporary file until it ends.
  std::string text;
  ASSERT_TRUE(wait_until([&] {
    text = read_file(mi + ".part");
    return std::count(text.begin(), text.end(), '\n') >= 300;
  }));
  ASSERT_EQ(::kill(-pid, SIGKILL), 0);
  ASSERT_TRUE(wait_until([&] { return ::kill(-pid, 0) != 0; })) << "the workers are gone";
  EXPECT_EQ(read_file(mi), "an earlier complete result\r\n");
  text = read_file(mi + ".part");
  const auto lines = std::count(text.begin(), text.end(), '\n');
  EXPECT_GE(lines, 300);
  EXPECT_LT(lines, 2402) << "killed half-way";
  ASSERT_EQ(text.substr(text.size() - 2), "\r\n") << "the last line is whole";
  std::size_t at = text.find("\r\n") + 2;  // past the header
  for (int counter = 0; at < text.size(); ++counter) {
    const std::size_t end = text.find("\r\n", at);
    const std::string line = text.substr(at, end - at);
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 3) << line;
    EXPECT_EQ(line.substr(0, line.find('\t')), std::to_string(counter));
    at = end + 2;
  }

  // The next run over it writes a whole result.
  const Outcome again = score("record --jobs 1 --x0 0 --y0 0 --r 50 '" + out / "big.avi'");
  EXPECT_EQ(again.status, kPatternExit) << again.out;
  EXPECT_FALSE(exists(mi + ".part"));
  text = read_file(mi);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2402);
}
#endif

}  // namespace

namespace {

// A video whose still stretches are known: 64 x 48, 10 fps, 370 s of a
// cellular automaton that changes every frame, frozen from 150 to 170 s, 200 to 215 s and 300 s on.
// From the default start (record time 0 at 120 s) the immobile bins are
// 6-9, 16-18 and 36-47.
class LabOutputs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    ASSERT_TRUE(run("ffmpeg -loglevel error -y -f lavfi -i cellauto=s=64x48:r=10:rule=110:seed=7 -frames:v 3700 -filter_complex "
                    "'[0]split=4[a][b][c][d];[a][b]freezeframes=first=1500:last=1699:replace=1500[x];"
                    "[x][c]freezeframes=first=2000:last=2149:replace=2000[y];"
                    "[y][d]freezeframes=first=3000:last=3699:replace=3000' -c:v mpeg4 -q:v 2 '" + *dir_ / "known.avi'"));
  }
  static void TearDownTestSuite() { delete dir_; }
  static constexpr const char* kCircle = "--x0 0 --y0 0 --r 20 --movement-threshold 5";
  static TempDir* dir_;
};
TempDir* LabOutputs::dir_ = nullptr;

TEST_F(LabOutputs, TheSummaryCarriesLatencyBoutsAndMinutes) {
  TempDir out;
  const Outcome r = score(std::string("record ") + kCircle + " --out '" + out.path() + "' '" + *dir_ / "known.avi'");
  ASSERT_EQ(r.status, kPatternExit) << r.out;
  EXPECT_EQ(r.out, kHeader + *dir_ / "known.avi,95,48,2401,circle misses movement: 22% outside,30,3,60,20,15,0,60,22.4,index,5,2.5\n");

  // The same from the files written: verdicts as they are, movement indexes
  // scored again, and the circle check from the record of the run beside them.
  const Outcome s = score(std::string("summarize --movement-threshold 5 '") + out / "known.avi_II.txt' '" +
                          out / "known.avi_MI.txt'");
  EXPECT_EQ(s.status, kPatternExit) << s.out;
  EXPECT_EQ(s.out, kHeader + out / "known.avi_II.txt,95,48,,circle misses movement: 22% outside,30,3,60,20,15,0,60,22.4,index,5,2.5\n" +
                       out / "known.avi_MI.txt,95,48,2401,circle misses movement: 22% outside,30,3,60,20,15,0,60,22.4,index,5,2.5\n");

  // rescore writes the same columns.
  const Outcome again = score(std::string("rescore --movement-threshold 5 '") + out / "known.avi_MI.txt'");
  EXPECT_EQ(again.out,
            kHeader + out / "known.avi_MI.txt,95,48,2401,circle misses movement: 22% outside,30,3,60,20,15,0,60,22.4,index,5,2.5\n");

  // A record is outside input: its share is taken only as a percentage, its
  // status only as a recording writes it; a status it could not have
  // written leaves how the result came out unknown, and is refused by name.
  const std::string record = read_file(out / "known.avi_run.json");
  std::string hostile = record;
  hostile.replace(hostile.find("22.4,"), 5, "1e999,");
  write_file(out / "known.avi_run.json", hostile);
  const Outcome forged = score(std::string("summarize --movement-threshold 5 '") + out / "known.avi_MI.txt'");
  EXPECT_EQ(forged.out, kHeader + out / "known.avi_MI.txt,95,48,2401,circle misses movement: 22% outside,30,3,60,20,15,0,60,,"
                                      "index,5,2.5\n");
  const std::string status = "circle misses movement: 22% outside";
  hostile.replace(hostile.find(status), status.size(), status + "\\nforged,row");
  write_file(out / "known.avi_run.json", hostile);
  const Outcome refused = score(std::string("summarize --movement-threshold 5 '") + out / "known.avi_MI.txt'");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, kHeader + out / "known.avi_MI.txt,-1,0,," + out / "known.avi_run.json: a status this build does "
                                       "not know,,,,,,,,,,,\n");
  write_file(out / "known.avi_run.json", record);

  // Without its record a file tells only what it holds.
  ASSERT_EQ(std::remove((out / "known.avi_run.json").c_str()), 0);
  const Outcome bare = score(std::string("summarize --movement-threshold 5 '") + out / "known.avi_MI.txt'");
  EXPECT_EQ(bare.status, 0) << bare.out;
  EXPECT_EQ(bare.out, kHeader + out / "known.avi_MI.txt,95,48,2401,ok,30,3,60,20,15,0,60,,index,5,2.5\n");
}

TEST_F(LabOutputs, SkipAndSpanChooseAnotherProtocolsWindow) {
  TempDir out;
  // A tail suspension test: all six minutes from the start; record time is video time.
  const Outcome r = score(std::string("record ") + kCircle + " --skip 0 --span 360 --out '" + out.path() + "' '" +
                          *dir_ / "known.avi'");
  ASSERT_EQ(r.status, kPatternExit) << r.out;
  EXPECT_EQ(r.out,
            "file,immobility_s,bins,samples,status,latency_s,bouts,longest_bout_s,min1_s,min2_s,min3_s,min4_s,min5_s,"
            "min6_s,outside_pct,measure,movement_threshold,length_threshold\n" + *dir_ /
                "known.avi,95,72,3601,circle misses movement: 22% outside,150,3,60,0,0,20,15,0,60,22.4,index,5,2.5\n");
  EXPECT_EQ(read_file(out / "known.avi_MI.txt").rfind("Index\tRecordTime\tVideoTime\tMI\r\n0\t0\t0\t", 0), 0u)
      << "the first sample is at the position itself";
  // Every reader takes it whole, its first sample at video time 0 among them.
  for (const char* command : {"rescore", "summarize"}) {
    const Outcome again = score(std::string(command) + " --skip 0 --span 360 --movement-threshold 5 --out '" +
                                out.path() + "' '" + out / "known.avi_MI.txt'");
    EXPECT_EQ(again.status, kPatternExit) << command;
    EXPECT_NE(again.out.find("known.avi_MI.txt,95,72,3601,circle misses movement: 22% outside,"), std::string::npos)
        << command << again.out;
  }
  // A window longer than the video is short, as Record's is (at 10 frames a
  // second the video's very end has no frame of its own to sample).
  const Outcome longer = score(std::string("record ") + kCircle + " --skip 100 --span 300 --out '" + out.path() +
                               "' '" + *dir_ / "known.avi'");
  EXPECT_EQ(longer.status, 1);
  EXPECT_NE(longer.out.find(",short: 2700 of 3001 samples,"), std::string::npos) << longer.out;
}

// Every file is scored by its own record: the summary's minute columns are
// every row's span, a record that cannot be honoured is refused by name,
// and a Movement Threshold of another measure is refused, not applied.
TEST_F(LabOutputs, EveryFileIsScoredByItsOwnRecord) {
  TempDir day;
  for (const char* d : {"fst", "tst", "rel", "future", "cut"}) ASSERT_TRUE(make_dir(day / d));
  const std::string video = " '" + *dir_ / "known.avi'";
  ASSERT_EQ(score(std::string("record ") + kCircle + " --out '" + day / "fst'" + video).status, kPatternExit);
  ASSERT_EQ(score(std::string("record ") + kCircle + " --skip 0 --span 360 --out '" + day / "tst'" + video).status,
            kPatternExit);
  const std::string fst = day / "fst/known.avi_MI.txt", tst = day / "tst/known.avi_MI.txt";
  const std::string six = "file,immobility_s,bins,samples,status,latency_s,bouts,longest_bout_s,min1_s,min2_s,min3_s,"
                          "min4_s,min5_s,min6_s,outside_pct,measure,movement_threshold,length_threshold\n";
  const std::string fst_row = fst + ",95,48,2401,circle misses movement: 22% outside,30,3,60,20,15,0,60,,,22.4,index,5,2.5\n";
  const std::string tst_row = tst + ",95,72,3601,circle misses movement: 22% outside,150,3,60,0,0,20,15,0,60,22.4,index,5,2.5\n";
  for (const char* command : {"summarize", "rescore"}) {
    const Outcome r = score(std::string(command) + " '" + fst + "' '" + tst + "'");
    EXPECT_EQ(r.out, six + fst_row + tst_row) << command;
  }
  // The report: every minute, and the raster's axis the longest row's with each row's bins its own.
  ASSERT_EQ(score("report -o '" + day / "mixed.html' '" + day / "fst' '" + day / "tst'").status, 1);
  const std::string html = read_file(day / "mixed.html");
  EXPECT_NE(html.find("<th>min6_s</th>"), std::string::npos);
  EXPECT_NE(html.find("<th>measure</th>"), std::string::npos);
  const std::string mark = "Immobile bins of every result\" src=\"data:image/svg+xml;base64,";
  const std::size_t from = html.find(mark) + mark.size();
  ASSERT_GT(from, mark.size());
  const std::string raster = base64_decode(html.substr(from, html.find('"', from) - from));
  double right = 0;
  int runs = 0;
  for (std::size_t at = 0; (at = raster.find("fill=\"black\"", at)) != std::string::npos; ++at, ++runs) {
    const double x = std::atof(raster.c_str() + raster.rfind("x=\"", at) + 3);
    const double width = std::atof(raster.c_str() + raster.rfind("width=\"", at) + 7);
    EXPECT_GT(width, 0) << raster;
    right = std::max(right, x + width);
  }
  EXPECT_EQ(runs, 3 + 3) << raster;  // bins 6-9, 16-18, 36-47; and the 6 minutes' 30-33, 40-42, 60-71
  EXPECT_NEAR(right, 240 + 720, 0.01) << "the 6 minutes' last bin ends the axis";

  // A relative recording's threshold is a share of the animal's swimming.
  ASSERT_EQ(score("record --measure relative --x0 0 --y0 0 --r 20 --out '" + day / "rel'" + video).status, kPatternExit);
  const std::string rel = day / "rel/known.avi_MI.txt";
  write_file(day / "rel/list.txt", "known.avi_MI.txt\n");
  for (const char* name : {"rescore", "summarize", "batch"}) {
    const std::string command = name;
    SCOPED_TRACE(command);
    const std::string input = command == "batch" ? day / "rel/list.txt" : rel;
    const Outcome three = score(command + " --movement-threshold 3 '" + input + "'");
    EXPECT_EQ(three.status, 1);
    EXPECT_NE(three.out.find(day / "rel/known.avi_run.json: movement threshold 3 is not from 0 to 2 for the relative "
                                   "movement"), std::string::npos) << three.out;
    const Outcome share = score(command + " --movement-threshold 0.4 '" + input + "'");
    EXPECT_NE(share.out.find(",relative,0.4,2.5\n"), std::string::npos) << share.out;
  }
  EXPECT_FALSE(exists(day / "rel/Immobility_Time.txt.part"));
  // Standard error names the measure each file is scored by.
  shell(std::string(KAVREL_SCORE) + " summarize '" + rel + "' '" + fst + "' > /dev/null 2> '" + day / "err'");
  const std::string err = read_file(day / "err");
  EXPECT_NE(err.find(rel + ": scored as the relative movement"), std::string::npos) << err;
  EXPECT_NE(err.find(fst + ": scored as the movement index"), std::string::npos) << err;
  EXPECT_EQ(score("record --measure relative --movement-threshold 3 --x0 0 --y0 0 --r 20 --out '" + day / "rel'" + video)
                .status, 2);

  // A record naming a measure this build does not know, and one cut short:
  // refused by name everywhere, nothing scored by defaults in its place.
  const std::string record = read_file(day / "rel/known.avi_run.json");
  std::string future = record;
  future.replace(future.find("\"relative\""), 10, "\"future\"");
  for (const auto& [folder, text] : {std::pair{std::string("future"), future},
                                     std::pair{std::string("cut"), record.substr(0, record.size() / 2)}}) {
    SCOPED_TRACE(folder);
    const std::string mi = day / (folder + "/known.avi_MI.txt");
    ASSERT_TRUE(run("cp '" + rel + "' '" + mi + "' && cp '" + day / "rel/known.avi_II.txt' '" + day / folder + "'"));
    write_file(day / (folder + "/known.avi_run.json"), text);
    write_file(day / (folder + "/list.txt"), "known.avi_MI.txt\n");
    const std::string refused = day / (folder + "/known.avi_run.json: unreadable record of the run: ");
    for (const std::string& command : {"rescore '" + mi + "'", "summarize '" + mi + "'",
                                       "summarize '" + day / (folder + "/known.avi_II.txt'"),
                                       "batch '" + day / (folder + "/list.txt'")}) {
      const Outcome r = score(command);
      EXPECT_EQ(r.status, 1) << command;
      EXPECT_NE(r.out.find(",-1,0,," + refused), std::string::npos) << command << "\n" << r.out;
    }
    EXPECT_EQ(read_file(day / (folder + "/Immobility_Time.txt")), "known.avi_MI.txt\t-1\r\n");
    ASSERT_EQ(score("report -o '" + day / (folder + ".html' '") + day / folder + "'").status, 1);
    const std::string page = read_file(day / (folder + ".html"));
    EXPECT_NE(page.find("The record of the run cannot be read"), std::string::npos);
    EXPECT_EQ(page.find("No record of the run"), std::string::npos);
  }
}

namespace {

std::vector<std::vector<std::string>> csv_rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    rows.emplace_back();
    std::istringstream cells(line);
    for (std::string c; std::getline(cells, c, ',');) rows.back().push_back(c);
    if (!line.empty() && line.back() == ',') rows.back().emplace_back();
  }
  return rows;
}

// The README's code block that starts with `first`, up to its end.
std::string readme_block(const std::string& first) {
  const std::string readme = read_file(KAVREL_README);
  const std::size_t at = readme.find("\n" + first);
  if (at == std::string::npos) return std::string();
  return readme.substr(at + 1, readme.find("```", at) - at - 1);
}

}  // namespace

// --bins: one row per bin of each result, whose sums are the result's
// summary row; record gives the rows summarize gives of its files; the
// README's pandas and R examples read it (where they are installed; the
// csv module reads it otherwise).
TEST_F(LabOutputs, TheTableOfBinsAddsUpToEachResultsSummary) {
  TempDir day;
  ASSERT_TRUE(make_dir(day / "index") && make_dir(day / "relative"));
  const std::string video = " '" + *dir_ / "known.avi'", circles = " --circle 0,0,20 --circle 30,10,12";
  ASSERT_EQ(score(std::string("record --movement-threshold 5") + circles + " --out '" + day.path() + "/index'" + video)
                .status, kPatternExit);
  const Outcome recorded_bins = score(std::string("record --bins --measure relative") + circles + " --out '" +
                                      day.path() + "/relative'" + video);
  ASSERT_EQ(recorded_bins.status, kPatternExit);
  std::string files;
  for (const char* m : {"index", "relative"})
    for (const char* c : {"c1", "c2"}) files += " '" + day / m + "/known.avi_" + c + "_MI.txt'";
  const Outcome summary = score("summarize" + files), bins = score("summarize --bins" + files);
  ASSERT_EQ(bins.status, summary.status);
  const auto s = csv_rows(summary.out), b = csv_rows(bins.out);
  ASSERT_EQ(s.size(), 5u);
  ASSERT_FALSE(b.empty());
  EXPECT_EQ(bins.out.substr(0, bins.out.find('\n')), "file,circle,measure,bin_start_s,immobile,still_samples,measured_samples");
  for (std::size_t r = 1; r < s.size(); ++r) {
    SCOPED_TRACE(s[r][0]);
    int rows = 0, immobile = 0, measured = 0;
    for (std::size_t k = 1; k < b.size(); ++k) {
      if (b[k][0] != s[r][0]) continue;
      ASSERT_EQ(b[k].size(), 7u);
      EXPECT_EQ(b[k][1], s[r][0].find("_c2_") != std::string::npos ? "2" : "1");
      EXPECT_EQ(b[k][2], s[r][13]);  // the summary's measure
      EXPECT_EQ(std::stoi(b[k][3]), rows * 5);
      EXPECT_LE(std::stoi(b[k][5]), std::stoi(b[k][6]));
      immobile += std::stoi(b[k][4]);
      measured += std::stoi(b[k][6]);
      ++rows;
    }
    EXPECT_EQ(std::to_string(immobile * 5), s[r][1]);
    EXPECT_EQ(std::to_string(rows), s[r][2]);
    EXPECT_EQ(std::to_string(measured), s[r][3]);
  }
  // Recorded with --bins: the same rows but for the file's name.
  std::vector<std::string> from_record, from_files;
  for (const auto& row : csv_rows(recorded_bins.out))
    if (row[0].find("#c") != std::string::npos) from_record.push_back(row[1] + "," + row[2] + "," + row[3] + "," + row[4] + "," + row[5] + "," + row[6]);
  for (const auto& row : b)
    if (row[0].find("/relative/") != std::string::npos) from_files.push_back(row[1] + "," + row[2] + "," + row[3] + "," + row[4] + "," + row[5] + "," + row[6]);
  EXPECT_EQ(from_record.size(), 96u);
  EXPECT_EQ(from_record, from_files);

  // The README's examples, on these bins.
  write_file(day / "bins.csv", bins.out);
  const std::string python = readme_block("import pandas as pd"), r = readme_block("bins <- read.csv");
  ASSERT_FALSE(python.empty());
  ASSERT_FALSE(r.empty());
  write_file(day / "example.py", python);
  write_file(day / "example.R", r);
  std::vector<std::pair<std::string, std::string>> examples;
  if (run("python3 -c 'import pandas' 2>/dev/null")) examples.emplace_back("python3 example.py", "pandas");
  if (run("command -v Rscript > /dev/null")) examples.emplace_back("Rscript example.R", "R");
  if (examples.empty()) {
    write_file(day / "example.py", "import csv\nfor row in csv.DictReader(open('bins.csv')):\n"
                                   "    print(row['file'], row['circle'], row['measure'], int(row['immobile']) * 5)\n");
    examples.emplace_back("python3 example.py | awk '{t[$1\" \"$2\" \"$3] += $4} END {for (k in t) print k, t[k]}'", "csv");
  }
  for (const auto& [command, what] : examples) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(run("cd '" + day.path() + "' && " + command + " > out.txt"));
    const std::string out = read_file(day / "out.txt");
    for (std::size_t k = 1; k < s.size(); ++k) {
      bool found = false;
      std::istringstream lines(out);
      for (std::string line; std::getline(lines, line);) {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        found = found || (line.find(s[k][0]) != std::string::npos && line.find(s[k][13]) != std::string::npos &&
                          line.size() > s[k][1].size() && line.compare(line.size() - s[k][1].size() - 1,
                                                                       std::string::npos, " " + s[k][1]) == 0);
      }
      EXPECT_TRUE(found) << s[k][0] << " " << s[k][1] << " in\n" << out;
    }
  }
}

// Re-scoring judges a file against the window its recording scored, or
// the one asked for: the window recorded says ok, another one says why not.
TEST_F(LabOutputs, RescoringSaysOkOnlyForTheWindowAsked) {
  TempDir out;
  ASSERT_EQ(score(std::string("record ") + kCircle + " --span 60 --out '" + out.path() + "' '" + *dir_ / "known.avi'")
                .status, kPatternExit);
  const std::string mi = out / "known.avi_MI.txt";
  struct Case {
    const char* options;
    int status;
    const char* says;
  };
  // In the window recorded, the recording's own status (its circle misses movement).
  for (const Case& c : {Case{"--span 60", 1, ",601,circle misses movement: "},
                        Case{"", 1, ",601,circle misses movement: "},
                        Case{"--span 360", 1, ",601,short: 601 of 3601 samples"},
                        Case{"--span 30", 1, ",601,too long: 601 samples for a window of 301"}})
    for (const char* command : {"rescore", "summarize"}) {
      SCOPED_TRACE(std::string(command) + " " + c.options);
      const Outcome r = score(std::string(command) + " " + c.options + " --out '" + out.path() + "' '" + mi + "'");
      EXPECT_EQ(r.status, c.status);
      EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
}

// Scored again without the video, a result keeps what its recording was:
// its window (said on standard error), and its status when it was not whole.
TEST(Rescoring, KeepsTheRecordingsWindowAndStatus) {
  TempDir out;
  const std::string whole = out / "whole.mp4", cut = out / "cut400.mp4", mkv = out / "a.mkv";
  ASSERT_TRUE(run("ffmpeg -loglevel error -y -f lavfi -i color=c=gray:s=32x24:r=10 -t 400 -c:v mpeg4 "
                  "-movflags +faststart '" + whole + "' && ffmpeg -loglevel error -y -f lavfi -i "
                  "color=c=gray:s=32x24:r=10 -t 200 -c:v mpeg4 '" + mkv + "'"));
  const std::string bytes = read_file(whole);
  write_file(cut, bytes.substr(0, bytes.size() / 2));
  const auto with_errors = [](const std::string& args) {
    TempDir tmp;
    const int rc = shell(std::string(KAVREL_SCORE) + " " + args + " > '" + tmp / "out" + "' 2> '" + tmp / "err'");
    return std::pair{Outcome{rc, read_file(tmp / "out")}, read_file(tmp / "err")};
  };
  // Frames end at about 130 s: the minutes after it were never measured.
  const Outcome recorded = score("record --circle 0,0,10 --out '" + out.path() + "' '" + cut + "'");
  ASSERT_NE(recorded.out.find(",damaged: frames end at "), std::string::npos) << recorded.out;
  const std::string damaged = recorded.out.substr(recorded.out.find("damaged: "));
  const std::string status = damaged.substr(0, damaged.find(','));
  write_file(out / "list.txt", "cut400.mp4_MI.txt\n");
  for (const std::string& command : {"summarize '" + cut + "_II.txt' '" + cut + "_MI.txt'",
                                     "rescore '" + cut + "_MI.txt'", "batch '" + out / "list.txt'"}) {
    SCOPED_TRACE(command);
    const Outcome r = score(command);
    EXPECT_EQ(r.status, 1);
    const std::size_t rows = std::count(r.out.begin(), r.out.end(), '\n') - 1;
    std::size_t told = 0;
    for (std::size_t at = 0; (at = r.out.find("," + status + ",", at)) != std::string::npos; ++at) ++told;
    EXPECT_EQ(told, rows) << r.out;
  }
  EXPECT_NE(score("summarize '" + cut + "_MI.txt'").out.find(status + ",0,1,10,,,,,"), std::string::npos);

  // A recording of 60 s is re-scored for 60 s, and says so; a span given is taken, and said to differ.
  ASSERT_EQ(score("record --span 60 --circle 0,0,10 --out '" + out.path() + "' '" + mkv + "'").status, 0);
  for (const char* command : {"rescore", "summarize"}) {
    SCOPED_TRACE(command);
    const auto [r, err] = with_errors(std::string(command) + " '" + mkv + "_MI.txt'");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(",60,12,601,ok,"), std::string::npos) << r.out;
    EXPECT_NE(err.find("scored with the window of " + mkv + "_run.json: span 60"), std::string::npos) << err;
    const auto [given, said] = with_errors(std::string(command) + " --span 240 '" + mkv + "_MI.txt'");
    EXPECT_EQ(given.status, 1);
    EXPECT_NE(given.out.find(",short: 601 of 2401 samples,"), std::string::npos) << given.out;
    EXPECT_NE(said.find("span 240 given, its recording's 60"), std::string::npos) << said;
  }
  EXPECT_NE(score("summarize '" + mkv + "_II.txt'").out.find(",60,12,,ok,"), std::string::npos);
}

// The README's line for re-scoring a day's folder, run as written: each
// file keeps its own verdicts.
TEST(ReadmeExamples, RescoringADaysFolderWorksAsWritten) {
  const std::string readme = read_file(KAVREL_README);
  const std::size_t at = readme.find("kavrel-score rescore --movement-threshold 5 day1/*_MI.txt");
  ASSERT_NE(at, std::string::npos);
  std::string line = readme.substr(at, readme.find('\n', at) - at);
  line = line.substr(0, line.find('#'));  // its comment
  TempDir dir;
  ASSERT_TRUE(make_dir(dir / "day1"));
  ASSERT_TRUE(make_dir(dir / "bin"));
  write_file(dir / "bin/kavrel-score", std::string("#!/bin/sh\nexec ") + KAVREL_SCORE + " \"$@\"\n");
  ASSERT_TRUE(run("chmod +x '" + dir / "bin/kavrel-score'"));
  std::string still = "Index\tRecordTime\tVideoTime\tMI\r\n", moving = still;
  for (int i = 0; i < 2401; ++i) {
    const std::string head = std::to_string(i) + "\t" + format_double(i / 10.0) + "\t" + format_double(120 + i / 10.0);
    still += head + "\t0\r\n";
    moving += head + "\t50\r\n";
  }
  write_file(dir / "day1/rat1.avi_MI.txt", still);
  write_file(dir / "day1/rat2.avi_MI.txt", moving);
  ASSERT_TRUE(run("cd '" + dir.path() + "' && PATH=\"$PWD/bin:$PATH\" " + line + " > day1.csv 2> /dev/null"))
      << line;
  const std::string csv = read_file(dir / "day1.csv");
  EXPECT_NE(csv.find("day1/rat1.avi_MI.txt,240,48,2401,ok,"), std::string::npos) << csv;
  EXPECT_NE(csv.find("day1/rat2.avi_MI.txt,0,48,2401,ok,"), std::string::npos) << csv;
  EXPECT_NE(read_file(dir / "day1/rat1.avi_ImmobilityIndex.txt").find("Im. Time\t240"), std::string::npos);
  EXPECT_NE(read_file(dir / "day1/rat2.avi_ImmobilityIndex.txt").find("Im. Time\t0"), std::string::npos);
}

// summarize takes a recording's thresholds from its record of the run only
// when they are in range, and says which it used.
TEST_F(LabOutputs, SummarizeUsesARecordsThresholdsOnlyInRange) {
  TempDir out;
  ASSERT_EQ(score(std::string("record ") + kCircle + " --out '" + out.path() + "' '" + *dir_ / "known.avi'").status,
            kPatternExit);
  const std::string record = read_file(out / "known.avi_run.json"), mi = out / "known.avi_MI.txt";
  ASSERT_NE(record.find("\"movement_threshold\": 5,"), std::string::npos) << record;
  const auto summarize = [&](std::string* err = nullptr) {
    TempDir tmp;
    const int rc = shell(std::string(KAVREL_SCORE) + " summarize '" + mi + "' > '" + tmp / "out" + "' 2> '" +
                                tmp / "err'");
    if (err) *err = read_file(tmp / "err");
    return Outcome{rc, read_file(tmp / "out")};
  };
  std::string err;
  Outcome r = summarize(&err);
  EXPECT_EQ(r.status, kPatternExit) << r.out;
  EXPECT_NE(err.find("scored with the thresholds of " + out / "known.avi_run.json: movement 5, length 2.5"),
            std::string::npos) << err;
  struct Hostile {
    const char *field, *written, *value, *range;
  };
  for (const Hostile& h : {Hostile{"movement_threshold", "5", "nan", "0 to 256"},
                           Hostile{"movement_threshold", "5", "1e999", "0 to 256"},
                           Hostile{"movement_threshold", "5", "-1", "0 to 256"},
                           Hostile{"length_threshold", "2.5", "66", "0 to 5"},
                           Hostile{"length_threshold", "2.5", "nan", "0 to 5"}}) {
    SCOPED_TRACE(std::string(h.field) + " " + h.value);
    std::string hostile = record;
    const std::string was = std::string("\"") + h.field + "\": " + h.written + ",";
    hostile.replace(hostile.find(was), was.size(), std::string("\"") + h.field + "\": " + h.value + ",");
    write_file(out / "known.avi_run.json", hostile);
    r = summarize();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(std::string("known.avi_run.json: ") + h.field + " "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(std::string(" is not from ") + h.range), std::string::npos) << r.out;
    // Thresholds given take the place of the record's: it is not refused then.
    const Outcome given = score("summarize --movement-threshold 5 --length-threshold 2.5 '" + mi + "'");
    EXPECT_NE(given.out.find(",95,48,2401,circle misses movement: "), std::string::npos) << given.out;
  }
  // Verdicts of a longer window than the one asked for are not ok either.
  std::string verdicts = "Index\tIm.I\r\n";
  for (int i = 0; i < 100; ++i) verdicts += std::to_string(i) + "\t1\r\n";
  write_file(out / "long_II.txt", verdicts + "\r\nIm. Time\t500\r\n");
  r = score("summarize '" + out / "long_II.txt'");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(",too long: 100 bins for a window of 48,"), std::string::npos) << r.out;
}

TEST_F(LabOutputs, SummarizeRefusesWhatIsNotAResult) {
  TempDir out;
  write_file(out / "notes.txt", "Index\tIm.I\r\n0\t1\r\n1\t2\r\n");
  write_file(out / "wrong_total_II.txt", "Index\tIm.I\r\n0\t1\r\n1\t0\r\n\r\nIm. Time\t10\r\n");
  write_file(out / "short_II.txt", "Index\tIm.I\r\n0\t1\r\n1\t0\r\n\r\nIm. Time\t5\r\n");
  const Outcome r = score("summarize '" + out / "notes.txt' '" + out / "wrong_total_II.txt' '" + out / "missing' '" +
                          out / "short_II.txt'");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("notes.txt,-1,0,,not a verdict file: bin 1 reads '1 2',,,"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("wrong_total_II.txt,-1,0,,not a verdict file: its total is not 5 s"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("missing,-1,0,,cannot open: No such file"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("short_II.txt,5,2,,short: 2 of 48 bins,0,1,5,,,,,,,,\n"), std::string::npos) << r.out;
}

TEST_F(LabOutputs, ATableScoresEachVideoWithItsOwnCirclesAsTheOptionsWould) {
  TempDir by_options, by_table;
  ASSERT_TRUE(run("cp '" + *dir_ / "known.avi' '" + by_table / "known.avi'"));
  ASSERT_EQ(score("record --movement-threshold 5 --circle 0,0,20 --circle 30,10,12 --out '" + by_options.path() + "' '" +
                  *dir_ / "known.avi'").status, kPatternExit);
  // Relative names are found from the table's folder; empty cells take the options' values.
  write_file(by_table / "sessions.csv",
             "file,x0,y0,r,movement_threshold,label\n"
             "known.avi,0,0,20,,rat 1\n"
             "known.avi,30,10,12,5,\"rat 2, left\"\n");
  const Outcome r = score("record --movement-threshold 5 --table '" + by_table / "sessions.csv'");
  ASSERT_EQ(r.status, kPatternExit) << r.out;
  for (const char* f : {"known.avi_c1_MI.txt", "known.avi_c1_II.txt", "known.avi_c2_MI.txt", "known.avi_c2_II.txt"})
    EXPECT_EQ(read_file(by_table / f), read_file(by_options / f)) << f;
  const std::string header = kHeader.substr(0, kHeader.size() - 1) + ",label\n";
  EXPECT_EQ(r.out.substr(0, header.size()), header);
  EXPECT_NE(r.out.find("known.avi#c1,95,48,2401,circle misses movement: 22% outside,30,3,60,20,15,0,60,22.4,index,5,2.5,rat 1\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("known.avi#c2,"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(",\"rat 2, left\"\n"), std::string::npos) << r.out;

  // The same table as a spreadsheet saves "CSV UTF-8": a byte-order mark, CR LF, a label over two lines.
  write_file(by_table / "sessions.csv",
             "\xEF\xBB\xBF" "file,x0,y0,r,movement_threshold,label\r\n"
             "known.avi,0,0,20,,rat 1\r\n"
             "known.avi,30,10,12,5,\"rat 2,\r\nleft\"\r\n");
  const Outcome saved = score("record --movement-threshold 5 --table '" + by_table / "sessions.csv'");
  ASSERT_EQ(saved.status, kPatternExit) << saved.out;
  for (const char* f : {"known.avi_c1_MI.txt", "known.avi_c2_MI.txt"})
    EXPECT_EQ(read_file(by_table / f), read_file(by_options / f)) << f;
  EXPECT_NE(saved.out.find(",\"rat 2,\r\nleft\"\n"), std::string::npos) << saved.out;
}

TEST_F(LabOutputs, ABadTableIsRefusedWithItsLineAndNothingRuns) {
  TempDir work;
  ASSERT_TRUE(run("cp '" + *dir_ / "known.avi' '" + work / "known.avi'"));
  struct Case {
    std::string table, reason;
  };
  const std::vector<Case> cases = {
      {"file,x0,y0\nknown.avi,0,0\n", ":1: the header has no column 'r'"},
      {"file,x0,y0,r,colour\n", ":1: unknown column 'colour'"},
      {"file,x0,y0,r\nknown.avi,0,0,20\nknown.avi,0,0,-3\n", ":3: r: '-3' is not a number from 0 to 8192"},
      {"file,x0,y0,r,movement_threshold\nknown.avi,0,0,20,300\n", ":2: movement_threshold: '300' is not a number"},
      {"file,x0,y0,r\n\nmissing.avi,0,0,20\n", ":3: no such video: "},
      {"file,x0,y0,r,start\nknown.avi,0,0,20,0\nknown.avi,9,9,9,10\n", ":3: the rows of known.avi must share its start"},
      {"file,x0,y0,r\nknown.avi,0,0\n", ":2: expected 4 cells"},
      {"file,x0,y0,r\n", "no rows after the header"},
      {"file,x0,y0,r,located,share,rival\nknown.avi,,,,\"found 1 moving region, not 2\",,\n",
       ":2: locate found no circle (found 1 moving region, not 2)"},
      {"file;x0;y0;r\nknown.avi;0;0;20\n", ":1: fields are separated by semicolons (';'), not commas"},
      {"file\tx0\ty0\tr\nknown.avi\t0\t0\t20\n", ":1: fields are separated by tabs, not commas"},
      {"file,x0,y0,r,label\nknown.avi,0,0,20,\"rat 1\n", ":2: a quoted field is not closed"},
      // One line longer than any row is refused when it passes the bound, not read whole.
      {"file,x0,y0,r,label\nknown.avi,0,0,20," + std::string(200000, 'x') + "\n", ":2: longer than 65536 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    write_file(work / "sessions.csv", c.table);
    TempDir err;
    const int rc = shell(std::string(KAVREL_SCORE) + " record --table '" + work / "sessions.csv' > /dev/null 2> '" +
                                err / "e" + "'");
    EXPECT_EQ(rc, 2);
    EXPECT_NE(read_file(err / "e").find(c.reason), std::string::npos) << read_file(err / "e");
    EXPECT_FALSE(exists(work / "known.avi_MI.txt"));
    EXPECT_FALSE(exists(work / "known.avi_c1_MI.txt"));
  }
  EXPECT_EQ(score("record --table '" + work / "sessions.csv' '" + work / "known.avi'").status, 2) << "a table and videos";
  EXPECT_EQ(score("rescore --table '" + work / "sessions.csv'").status, 2);
}

// A day's videos are located, then scored by the table locate printed.
TEST(Locate, PrintsATableRecordScoresAndSaysWhenTheAnimalsAreNotThere) {
  TempDir work;
  ASSERT_TRUE(write_swim_video(work / "two rats.avi", make_swim_scene(320, 240, 2, 3), 62, 10));
  const std::string in_work = "cd '" + work.path() + "' && " + KAVREL_SCORE;
  ASSERT_TRUE(run(in_work + " locate --animals 2 --skip 30 'two rats.avi' > sessions.csv"));
  // The cores share the frames; the circles do not depend on how many.
  for (const char* jobs : {"1", "3"}) {
    ASSERT_TRUE(run(in_work + " locate --jobs " + jobs + " --animals 2 --skip 30 'two rats.avi' > again.csv"));
    EXPECT_EQ(read_file(work / "again.csv"), read_file(work / "sessions.csv")) << jobs << " jobs";
  }
  std::vector<std::string> rows;
  std::istringstream table(read_file(work / "sessions.csv"));
  for (std::string row; std::getline(table, row);) rows.push_back(row);
  ASSERT_EQ(rows.size(), 3u) << read_file(work / "sessions.csv");
  EXPECT_EQ(rows[0], "file,x0,y0,r,located,share,rival");
  for (const std::string& row : {rows[1], rows[2]}) EXPECT_EQ(row.find("two rats.avi,"), 0u) << row;
  for (const std::string& row : {rows[1], rows[2]}) EXPECT_NE(row.find(",ok,"), std::string::npos) << row;
  // The generated animals' swimming reads under the index's default in their circles.
  const Outcome scored = score("record --skip 30 --span 30 --movement-threshold 2 --table '" + work / "sessions.csv'");
  EXPECT_EQ(scored.status, 0) << scored.out;
  EXPECT_NE(scored.out.find("two rats.avi#c1,"), std::string::npos) << scored.out;
  EXPECT_NE(scored.out.find("two rats.avi#c2,"), std::string::npos) << scored.out;

  // Three animals asked for where two swim: no circle is made up.
  const Outcome three = score("locate --animals 3 --skip 30 '" + work / "two rats.avi'");
  EXPECT_EQ(three.status, 1);
  EXPECT_NE(three.out.find("two rats.avi,,,,\"found 2 moving regions, not 3\",,\n"), std::string::npos) << three.out;
  const Outcome none = score("locate '" + work / "missing.avi'");
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.out.find("missing.avi,,,,cannot open video"), std::string::npos) << none.out;
}

TEST_F(LabOutputs, ARasterShowsEachVideosImmobileBins) {
  TempDir out;
  ASSERT_EQ(score(std::string("record ") + kCircle + " --out '" + out.path() + "' '" + *dir_ / "known.avi'").status,
            kPatternExit);
  // A second video, immobile in its first and last bins only.
  std::string ii = "Index\tIm.I\r\n";
  for (int k = 0; k < 48; ++k) ii += std::to_string(k) + ((k == 0 || k == 47) ? "\t1\r\n" : "\t0\r\n");
  write_file(out / "rat2.avi_II.txt", ii + "\r\nIm. Time\t10\r\n");
  write_file(out / "broken_II.txt", "Index\tIm.I\r\n0\t7\r\n");
  const Outcome r = score("plot --raster '" + out / "known.avi_II.txt' '" + out / "broken_II.txt' '" +
                          out / "rat2.avi_II.txt' -o '" + out / "day.svg'");
  EXPECT_EQ(r.status, 1) << "the broken file is told";
  const std::string svg = read_file(out / "day.svg");
  ASSERT_FALSE(svg.empty());
  EXPECT_NE(svg.find(">known.avi</text>"), std::string::npos);
  EXPECT_NE(svg.find(">rat2.avi</text>"), std::string::npos);
  EXPECT_EQ(svg.find("broken"), std::string::npos);
  // One black run per bout: 3 for the known video (from 30 s, 80 s and 180 s), 2 for the other.
  std::vector<std::string> runs;
  for (std::size_t at = svg.find("fill=\"black\""); at != std::string::npos; at = svg.find("fill=\"black\"", at + 1))
    runs.push_back(svg.substr(svg.rfind("<rect", at), at - svg.rfind("<rect", at)));
  ASSERT_EQ(runs.size(), 5u) << svg;
  // The plot spans 240 s over 720 px from x = 240: 3 px a second.
  EXPECT_NE(runs[0].find("x=\"330.00\""), std::string::npos) << runs[0];
  EXPECT_NE(runs[0].find("width=\"60.00\""), std::string::npos) << runs[0];
  EXPECT_NE(runs[2].find("x=\"780.00\""), std::string::npos) << runs[2];
  EXPECT_NE(runs[2].find("width=\"180.00\""), std::string::npos) << runs[2];
  EXPECT_EQ(score("plot --raster '" + out / "rat2.avi_II.txt'").status, 2) << "-o is needed";
}

TEST_F(LabOutputs, EachRunLeavesItsRecordAndSummarizeUsesItsThresholds) {
  TempDir out;
  const std::string video = *dir_ / "known.avi";
  ASSERT_EQ(score("record --x0 0 --y0 0 --r 20 --movement-threshold 200 --length-threshold 1.5 --start 0.5 --out '" +
                  out.path() + "' '" + video + "'").status, kPatternExit);
  struct stat st;
  ASSERT_EQ(stat(video.c_str(), &st), 0);
  const std::string run = read_file(out / "known.avi_run.json");
  for (const std::string& field : std::vector<std::string>{
           "\"program\": \"Kavrel 1.0.0\"", "\"video\": \"" + video + "\"",
        "\"video_bytes\": " + std::to_string(st.st_size), "\"frame_width\": 64", "\"frame_height\": 48",
        std::string("\"frame_rate\": 10"), std::string("\"decoder\": \"mpeg4\""),
        std::string("\"circle\": {\"x0\": 0, \"y0\": 0, \"r\": 20}"), std::string("\"movement_threshold\": 200"),
        std::string("\"length_threshold\": 1.5"), std::string("\"start_s\": 0.5"), std::string("\"skip_s\": 120"),
        std::string("\"span_s\": 240"), std::string("\"samples\": 2401"),
        std::string("\"outside_circle_pct\": 22.4"), std::string("\"status\": \"circle misses movement: 22% outside\"")})
    EXPECT_NE(run.find(field), std::string::npos) << field << " in " << run;
  EXPECT_NE(run.find("\"video_modified\": \"20"), std::string::npos) << run;

  // Everything is still below 200: the record's thresholds say so; given ones win.
  const std::string mi = " '" + out / "known.avi_MI.txt'";
  EXPECT_NE(score("summarize" + mi).out.find(",240,48,2401,circle misses movement: 22% outside,"), std::string::npos);
  EXPECT_NE(score("summarize --movement-threshold 5" + mi).out.find(",95,48,2401,circle misses movement: 22% outside,"),
            std::string::npos);
  std::remove((out / "known.avi_run.json").c_str());
  EXPECT_NE(score("summarize" + mi).out.find(",95,48,2401,ok,"), std::string::npos) << "the defaults without it";
}

TEST_F(LabOutputs, TheNoiseOfAnEmptyArenaSuggestsAThresholdItDoesNotTrip) {
  TempDir work;
  // Grey water that flickers: noise on every pixel, new in every frame.
  ASSERT_TRUE(run("ffmpeg -loglevel error -y -f lavfi -i color=c=gray:s=64x48:r=10 -frames:v 3700 -vf "
                  "noise=alls=12:allf=t -c:v mpeg4 -q:v 2 '" + work / "empty.avi'"));
  const Outcome n = score("noise --circle 0,0,20 '" + work / "empty.avi'");
  ASSERT_EQ(n.status, 0) << n.out;
  EXPECT_NE(n.out.find("empty.avi: 2401 of 2401 samples measured, circle 0,0,20\n"), std::string::npos) << n.out;
  const std::size_t at = n.out.find("99.9th percentile ");
  ASSERT_NE(at, std::string::npos) << n.out;
  const double p999 = std::atof(n.out.c_str() + at + 18);
  const std::size_t s_at = n.out.find("would not trip: ");
  ASSERT_NE(s_at, std::string::npos) << n.out;
  const double suggested = std::atof(n.out.c_str() + s_at + 16);
  EXPECT_GT(p999, 1) << "the noise is measurable";
  EXPECT_GE(suggested, 1.5 * p999);
  EXPECT_LT(suggested, 1.5 * p999 + 0.1 + 1e-9);
  // Scored with it, the empty arena is still throughout; with the 99.9th percentile's half, it is not.
  const std::string tail = " --x0 0 --y0 0 --r 20 --out '" + work.path() + "' '" + work / "empty.avi'";
  EXPECT_NE(score("record --movement-threshold " + std::to_string(suggested) + tail).out.find(",240,48,2401,ok,"),
            std::string::npos);
  EXPECT_EQ(score("record --movement-threshold " + std::to_string(p999 / 2) + tail).out.find(",240,48,2401,ok,"),
            std::string::npos);
}

}  // namespace
