// kavrel-score: the same results as the window, for many videos at once.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <unistd.h>

#include <csignal>

#include "tests/broken_videos.h"
#include "tests/fixtures.h"

namespace {

struct Outcome {
  // Exit code, or -1 when the program did not exit by itself, such as on a signal.
  int status;
  std::string out;  // standard output
};

// Runs the program through the shell with `args` pasted in as they are, so callers put paths in
// single quotes. Standard error is not returned; a test that needs it runs the program itself.
Outcome score(const std::string& args) {
  TempDir tmp;
  const int rc = std::system((std::string(KAVREL_SCORE) + " " + args + " > '" + tmp / "out" + "' 2> '" +
                              tmp / "err" + "'").c_str());
  return Outcome{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, read_file(tmp / "out")};
}

class ScoreCli : public ::testing::Test {
 protected:
  // The two videos are made once for the whole suite and held by a static pointer, because each
  // test gets a fresh fixture object. Tests share them, so results must go to other folders.
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    write_coded_video(*dir_ / "a.avi", test_codecs()[2], 3700, 10);
    ASSERT_TRUE(run("ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=64x48:rate=10 -frames:v 3650 -c:v mpeg4 "
                    "-q:v 3 '" + *dir_ / "b.avi'"));
  }
  static void TearDownTestSuite() { delete dir_; }
  static TempDir* dir_;
};
TempDir* ScoreCli::dir_ = nullptr;

// With two jobs the videos may finish in either order and decoder_threads is set to 1; neither may
// change the rows or the files.
TEST_F(ScoreCli, JobsDoNotChangeResults) {
  TempDir one, two;
  const std::string videos = " '" + *dir_ / "a.avi' '" + *dir_ / "b.avi'";
  const Outcome r1 = score("record --r 20 --jobs 1 --out '" + one.path() + "'" + videos);
  const Outcome r2 = score("record --r 20 --jobs 2 --out '" + two.path() + "'" + videos);
  EXPECT_EQ(r1.status, 0);
  EXPECT_EQ(r2.status, 0);
  EXPECT_EQ(r1.out, r2.out);
  EXPECT_EQ(r1.out.substr(0, 38), "file,immobility_s,bins,samples,status\n");
  for (const char* f : {"a.avi_MI.txt", "a.avi_II.txt", "b.avi_MI.txt", "b.avi_II.txt"}) {
    ASSERT_TRUE(exists(one / f)) << f;
    EXPECT_EQ(read_file(one / f), read_file(two / f)) << f;
  }
  const std::string mi = read_file(one / "a.avi_MI.txt");
  // One header line and 2401 samples.
  EXPECT_EQ(std::count(mi.begin(), mi.end(), '\n'), 2402);
}

// --circle takes x0, y0 and radius, so 30,10,12 must match --x0 30 --y0 10 --r 12. A run with
// several circles numbers its files _c1 and _c2 in the order of the options.
TEST_F(ScoreCli, SeveralCirclesScoreLikeOneAtATime) {
  TempDir several, first, second;
  const std::string video = " '" + *dir_ / "b.avi'";
  ASSERT_EQ(score("record --circle 0,0,16 --circle 30,10,12 --out '" + several.path() + "'" + video).status, 0);
  ASSERT_EQ(score("record --x0 0 --y0 0 --r 16 --out '" + first.path() + "'" + video).status, 0);
  ASSERT_EQ(score("record --x0 30 --y0 10 --r 12 --out '" + second.path() + "'" + video).status, 0);
  EXPECT_EQ(read_file(several / "b.avi_c1_MI.txt"), read_file(first / "b.avi_MI.txt"));
  EXPECT_EQ(read_file(several / "b.avi_c1_II.txt"), read_file(first / "b.avi_II.txt"));
  EXPECT_EQ(read_file(several / "b.avi_c2_MI.txt"), read_file(second / "b.avi_MI.txt"));
  EXPECT_EQ(read_file(several / "b.avi_c2_II.txt"), read_file(second / "b.avi_II.txt"));
  // Equal files here would mean that the circle has no effect, and the comparisons above would
  // prove little.
  EXPECT_NE(read_file(several / "b.avi_c1_MI.txt"), read_file(several / "b.avi_c2_MI.txt"));
}

TEST_F(ScoreCli, AMissingVideoFailsAloneAndIsNamed) {
  TempDir out;
  const Outcome r = score("record --r 20 --out '" + out.path() + "' '" + *dir_ / "a.avi' '" + *dir_ /
                          "gone.avi' '" + *dir_ / "b.avi'");
  // One failed video is enough for exit code 1, while the videos before and after it are still
  // scored.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(*dir_ / "gone.avi,-1,0,0,cannot open video"), std::string::npos) << r.out;
  EXPECT_TRUE(exists(out / "a.avi_II.txt"));
  EXPECT_TRUE(exists(out / "b.avi_II.txt"));
}

TEST_F(ScoreCli, BadUsageIsRefusedBeforeAnyWork) {
  TempDir out;
  const std::string tail = " --out '" + out.path() + "' '" + *dir_ / "a.avi'";
  // "record --circle 1,2" lacks the radius. The last two entries give no known command: "score" is
  // not one, and the empty string leaves --out in its place.
  for (const char* bad : {"record --r 321", "record --x0 -1", "record --movement-threshold abc",
                          "record --length-threshold 5.1", "record --circle 1,2", "record --jobs 0",
                          "record --frobnicate 1", "score", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(score(std::string(bad) + tail).status, 2);
  }
  EXPECT_FALSE(exists(out / "a.avi_MI.txt"));
  // A missing output folder is not a usage error: the options parse, then record() finds the
  // folder unusable and returns 1.
  EXPECT_EQ(score("record --out '" + *dir_ / "no/such/folder' '" + *dir_ / "a.avi'").status, 1);
  const Outcome help = score("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Example:"), std::string::npos);
}

TEST_F(ScoreCli, RescoreAndBatchWriteWhatTheWindowWrites) {
  TempDir work;
  ASSERT_EQ(score("record --r 20 --movement-threshold 50 --out '" + work.path() + "' '" + *dir_ / "a.avi'").status,
            0);
  const Outcome r = score("rescore --movement-threshold 50 --length-threshold 3.7 '" + work / "a.avi_MI.txt'");
  EXPECT_EQ(r.status, 0);
  const std::string ii = read_file(work / "ImmobilityIndex.txt");
  // The file ends with "Im. Time", a tab and the total without a line break, so what follows the
  // last tab is the number alone.
  const std::size_t at = ii.rfind('\t');
  const std::string total = ii.substr(at + 1);
  EXPECT_NE(r.out.find(work / "a.avi_MI.txt," + total + ",48,2401,ok"), std::string::npos) << r.out << ii;

  write_file(work / "list.txt", "a.avi_MI.txt\nmissing_MI.txt\n");
  const Outcome b = score("batch --movement-threshold 50 --length-threshold 3.7 '" + work / "list.txt'");
  EXPECT_EQ(b.status, 1);
  EXPECT_EQ(read_file(work / "Immobility_Time.txt"), "a.avi_MI.txt\t" + total + "\r\nmissing_MI.txt\t-1\r\n");
}

TEST_F(ScoreCli, CalibrateAndPlot) {
  TempDir work;
  ASSERT_EQ(score("record --r 20 --out '" + work.path() + "' '" + *dir_ / "a.avi' '" + *dir_ / "b.avi'").status, 0);
  // a.avi has one span of 150 - 130 = 20 seconds, the 20 looked for below. The b.avi row with
  // empty times is accepted; in partial.csv the row is absent, and that is an error.
  write_file(work / "human.csv", "file,start_s,end_s\na.avi,130,150\nb.avi,,\n");
  const std::string files = " '" + work / "a.avi_MI.txt' '" + work / "b.avi_MI.txt'";
  const Outcome c = score("calibrate --manual '" + work / "human.csv' --plots '" + work.path() + "'" + files);
  EXPECT_EQ(c.status, 0);
  EXPECT_NE(c.out.find("Best thresholds: Movement Threshold "), std::string::npos) << c.out;
  EXPECT_NE(c.out.find("\na.avi,20,"), std::string::npos) << c.out;
  for (const char* plot : {"a.avi_MI.svg", "b.avi_MI.svg", "human_vs_kavrel.svg", "bland_altman.svg"})
    EXPECT_EQ(read_file(work / plot).substr(0, 5), "<?xml") << plot;

  write_file(work / "partial.csv", "file,start_s,end_s\na.avi,130,150\n");
  TempDir err;
  const int rc = std::system((std::string(KAVREL_SCORE) + " calibrate --manual '" + work / "partial.csv'" + files +
                              " > /dev/null 2> '" + err / "e" + "'").c_str());
  EXPECT_EQ(WEXITSTATUS(rc), 1);
  EXPECT_NE(read_file(err / "e").find("b.avi_MI.txt: no human scores for b.avi"), std::string::npos);
  EXPECT_EQ(score("calibrate" + files).status, 2) << "--manual is required";

  // The plot is written beside its input, and its path is all that goes to standard output.
  const Outcome p = score("plot --movement-threshold 30 '" + work / "a.avi_MI.txt'");
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.out, work / "a.avi_MI.svg\n");
}

TEST_F(ScoreCli, BrokenVideosFailOneByOneWithTheirReasons) {
  TempDir broken, out;
  std::string inputs;
  for (const BrokenVideo& b : make_broken_videos(broken)) inputs += " '" + broken / b.name + "'";
  const Outcome r = score("record --r 20 --out '" + out.path() + "'" + inputs + " '" + *dir_ / "a.avi'");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(broken / "folder.avi,-1,0,0,cannot open video: cannot open: Is a directory"),
            std::string::npos) << r.out;
  // The field opens with a quote because csv_field quotes text that holds a comma or a quote; the
  // match stops before the rest of the message.
  EXPECT_NE(r.out.find(broken / "cut50.avi,-1,0,0,\"too short: 30 s"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(*dir_ / "a.avi,"), std::string::npos);
  EXPECT_TRUE(exists(out / "a.avi_MI.txt")) << "the good video is scored";
}

TEST_F(ScoreCli, AKilledRecordingKeepsEverySampleTakenWhole) {
  TempDir out;
  // Frames large enough that the recording takes a few seconds.
  ASSERT_TRUE(run("ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=640x480:rate=10 -frames:v 3650 -c:v mpeg4 "
                  "-q:v 8 '" + out / "big.avi'"));
  // Without --out the results go beside the video.
  const std::string mi = out / "big.avi_MI.txt";
  // Its own process group, so the kill reaches the worker too.
  ASSERT_TRUE(run("setsid " + std::string(KAVREL_SCORE) + " record --jobs 1 '" + out / "big.avi' > /dev/null 2>&1 & "
                  "echo $! > '" + out / "pid'"));
  const std::string pid = read_file(out / "pid").substr(0, read_file(out / "pid").find('\n'));
  std::string text;
  // Waits for the header and 299 samples, or gives up after 400 turns of 5 ms, about 2 seconds
  // plus reading time.
  for (int i = 0; i < 400 && std::count(text.begin(), text.end(), '\n') < 300; ++i) {
    usleep(5000);
    text = read_file(mi);
  }
  // A negative process id signals the whole group. setsid made the program the leader of its own
  // group, so its id is also the group's.
  ASSERT_EQ(::kill(-std::stoi(pid), SIGKILL), 0);
  usleep(100000);
  text = read_file(mi);
  const auto lines = std::count(text.begin(), text.end(), '\n');
  EXPECT_GE(lines, 300);
  EXPECT_LT(lines, 2402) << "killed half-way";
  // The loop below relies on this: without a final line break find would return npos, and npos + 2
  // wraps to 1, sending it back to the start.
  ASSERT_EQ(text.substr(text.size() - 2), "\r\n") << "the last line is whole";
  std::size_t at = text.find("\r\n") + 2;  // past the header
  // The indexes must run 0, 1, 2 and on without a gap, and three tabs mean that all four columns
  // are there.
  for (int counter = 0; at < text.size(); ++counter) {
    const std::size_t end = text.find("\r\n", at);
    const std::string line = text.substr(at, end - at);
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 3) << line;
    EXPECT_EQ(line.substr(0, line.find('\t')), std::to_string(counter));
    at = end + 2;
  }
}

}  // namespace
