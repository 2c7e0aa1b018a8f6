// Re-scoring saved movement index files, one at a time and from a list.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "system/paths.h"
#include "system/platform.h"
#include "analysis/number_format.h"
#include "analysis/protocol.h"
#include "scoring/batch.h"
#include "scoring/movement_file.h"
#include "scoring/recording.h"
#include "scoring/rescore.h"
#include "support/fixtures.h"

namespace {

// Every well-formed input in these tests starts with this line, CR LF included. Table cuts it off
// again by its length when it splices two generated files together.
const std::string kHeader = "Index\tRecordTime\tVideoTime\tMI\r\n";

// A movement index file of `count` samples from index `first`, still while
// the index is below `still_until`.
std::string samples(int count, int still_until, int first = 0) {
  // Bins follow from the number of samples, 50n + 1 of them for n bins: 51 samples give one
  // verdict, 101 give two and 2401 give 48.
  std::string s = kHeader;
  // The record time stays 0 and the video time moves on by a whole second a sample, from 120 for
  // index 0, so times need not be a tenth of a second apart to be accepted. The still value lies
  // just above 1e-6, so a movement threshold of 1e-6 turns even these samples into movement.
  for (int i = first; i < first + count; ++i)
    s += std::to_string(i) + "\t0\t" + std::to_string(120 + i) + "\t" + (i < still_until ? "2.94118e-006" : "12.5") +
         "\r\n";
  return s;
}

// The exact bytes expected of a verdict file: a header, one row a bin, a blank line, then the
// total with no line end after it. A change to the written format has to be made here too.
std::string output(const std::vector<int>& verdicts, int total) {
  std::string s = "Index\tImI\r\n";
  for (std::size_t i = 0; i < verdicts.size(); ++i) s += std::to_string(i) + "\t" + std::to_string(verdicts[i]) + "\r\n";
  return s + "\r\nIm. Time\t" + std::to_string(total);
}

// Each test works in a folder of its own. Some tests change the process's current folder, which
// all tests in the program share, so it is noted before each test and restored after it. TearDown
// runs before the members are destroyed, so the process has left dir_ by the time dir_ goes.
class Rescore : public ::testing::Test {
 protected:
  void SetUp() override { start_ = platform::current_dir(); }
  void TearDown() override { enter_dir(start_); }
  // Returns only the total; the verdicts stay in out.txt for the caller to read. The defaults are
  // the thresholds Table uses where a case names none, and mt is the movement threshold, lt the
  // length threshold.
  int rescore(const std::string& content, double mt = 6, double lt = 2.5) {
    write_file(dir_ / "in_MI.txt", content);
    return rescore_movement_file(dir_ / "in_MI.txt", dir_ / "out.txt", Protocol().with(Thresholds{mt, lt})).total;
  }
  TempDir dir_;
  std::string start_;
};

// A recording from 0 s (--skip 0): its first sample is at video time 0.
std::string from_start(int count) {
  std::string s = kHeader;
  for (int i = 0; i < count; ++i) {
    // Tenths of a second, used for both times: index 0 gives 0 and index 100 gives 10, so 101
    // samples span two bins of 5 s.
    const std::string t = format_double(i / 10.0);
    s += std::to_string(i) + "\t" + t + "\t" + t + "\t0\r\n";
  }
  return s;
}

// Each case is compared twice, by the returned total and by the whole text of the file written. A
// list without verdicts means that the input is accepted but holds no full bin, which gives a
// total of 0, not -1.
TEST_F(Rescore, Table) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<int> verdicts;
    double movement_threshold = 6, length_threshold = 2.5;
  };
  // A video time of 0 ends the recording only after the first sample. In the fourth case one
  // sample is left before it, and the 60 that follow are not read, though their indexes start
  // again at 0. The last case holds three records of four fields, split by blanks, tabs or line
  // ends without difference.
  const std::vector<Case> cases = {
      {"header only", kHeader, {}},
      {"full recording", samples(2401, 1000), std::vector<int>(20, 1)},
      {"other thresholds", samples(101, 101), {0, 0}, 1e-6, 2.5},
      {"video time 0 later ends it", kHeader + "0\t0\t120\t0\r\n1\t0.1\t0\t0\r\n" + samples(60, 60).substr(kHeader.size()),
       {}},
      {"a window from the video's start", from_start(101), {1, 1}},
      {"spaces and line ends alike", "Index RecordTime VideoTime MI 0 0 1 0 1 0 2 0\n2\t0\t3\t0", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> verdicts = c.verdicts;
    // The first 1000 of 2401 samples are still, which is 20 bins of 50. The other 28 of the 48
    // bins are added here as 0, for an expected total of 100 s.
    if (std::string(c.name) == "full recording") verdicts.resize(48, 0);
    int total = 0;
    // A bin lasts 5 s, and an immobile one counts in full.
    for (int v : verdicts) total += 5 * v;
    EXPECT_EQ(rescore(c.content, c.movement_threshold, c.length_threshold), total);
    EXPECT_EQ(read_file(dir_ / "out.txt"), output(verdicts, total));
  }
}

TEST_F(Rescore, WhatIsNotAMovementIndexFileIsRefusedAndWritesNothing) {
  make_dir(dir_ / "folder_MI.txt");
  // Text from before the call, so that a refusal which emptied or replaced the output would show.
  write_file(dir_ / "out.txt", "earlier");
  struct Case {
    const char* name;
    std::string content;  // empty: the folder
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"empty file", " ", "not a movement index file"},
      {"a folder", "", "Is a directory"},
      {"an immobility file", "Index\tIm.I\r\n0\t1\r\n\r\nIm. Time\t5\r\n", "not a movement index file"},
      {"a video", "RIFF\x10\0\0\0AVI LIST", "not a movement index file"},
      {"a missing field", samples(50, 50) + "50\t0\t170\r\n", "record 50 (index 50): missing fields"},
      {"a field that is no number", samples(3, 3) + "3\t0\tx\t1\r\n", "record 3 (index 3): 'x' is not a number"},
      {"a negative time", samples(3, 3) + "3\t0\t-4\t1\r\n", "record 3 (index 3): negative time"},
      // No recording writes an index outside what 8-bit channels can differ by.
      {"a negative index", samples(3, 3) + "3\t0.3\t120.3\t-5\r\n", "line 5, record 3 (index 3): movement index '-5'"},
      {"an index above 255", samples(3, 3) + "3\t0.3\t120.3\t300\r\n", "is not from 0 to 255"},
      {"an index beyond doubles", samples(3, 3) + "3\t0.3\t120.3\t1e999\r\n", "movement index '1e999'"},
      {"a huge negative index", samples(3, 3) + "3\t0.3\t120.3\t-1e300\r\n", "movement index '-1e300'"},
      {"indexes that skip", samples(101, 101, -100), "indexes do not count up from 0"},
      {"video times that run back", samples(3, 3) + "3\t0\t121.5\t1\r\n", "record 3 (index 3): video time '121.5'"},
      {"a video time twice", samples(3, 3) + "3\t0\t122\t1\r\n", "does not follow the one before"},
      {"record times that run back", kHeader + std::string("0\t0.1\t120\t1\r\n1\t0\t120.1\t1\r\n"),
       "record 1 (index 1): record time '0' runs back"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string input = c.content.empty() ? dir_ / "folder_MI.txt" : dir_ / "in_MI.txt";
    if (!c.content.empty()) write_file(input, c.content);
    const RescoreResult r = rescore_movement_file(input, dir_ / "out.txt", Protocol());
    // Failure is -1 because 0 is a valid total, that of an animal that never floated.
    EXPECT_EQ(r.total, -1);
    EXPECT_NE(r.input.message().find(c.reason), std::string::npos) << r.input.message();
    // For a refused input the status is the reader's message unchanged.
    EXPECT_EQ(rescore_status(r, Protocol()), r.input.message());
    EXPECT_EQ(read_file(dir_ / "out.txt"), "earlier");
  }
}

// Only a file of exactly the window asked for is whole: one of another,
// longer or shorter, is not ok.
TEST_F(Rescore, StatusSaysWhetherTheFileFitsTheWindow) {
  struct Case {
    int samples;
    double span;
    const char* status;
  };
  // A window of span seconds takes ten samples a second and one more for its end: 240 s needs
  // 2401, 360 s needs 3601 and 60 s needs 601.
  const Case cases[] = {
      {2401, 240, "ok"},
      {101, 240, "short: 101 of 2401 samples"},
      {2401, 360, "short: 2401 of 3601 samples"},  // a 240 s file scored for --span 360
      {601, 60, "ok"},                             // --span 60
      {5000, 240, "too long: 5000 samples for a window of 2401"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    // No sample is still here; the status depends on how many there are, not on the verdicts.
    write_file(dir_ / "in_MI.txt", samples(c.samples, 0));
    Protocol p;
    p.span = c.span;
    EXPECT_EQ(rescore_status(rescore_movement_file(dir_ / "in_MI.txt", dir_ / "out.txt", p), p), c.status);
  }
  std::string damaged = samples(2401, 0);
  // Six characters are replaced, the tab, 12.5 and the CR, so the line now ends in LF alone. Only
  // the first sample changes and the count stays 2401, which makes the file damaged and not short.
  damaged.replace(damaged.find("\t12.5\r\n"), 6, "\tnan");
  write_file(dir_ / "in_MI.txt", damaged);
  EXPECT_EQ(rescore_status(rescore_movement_file(dir_ / "in_MI.txt", dir_ / "out.txt", Protocol()), Protocol()),
            "damaged: 1 of 2401 samples not measured");
}

TEST_F(Rescore, NotANumberReadsBackAsNotStill) {
  std::string s = kHeader;
  // Indexes 0 to 50 are the 51 samples of one full bin. The values are accepted as unmeasured, and
  // the bin gets the verdict 0 instead of the file being refused.
  for (int i = 0; i <= 50; ++i) s += std::to_string(i) + "\t0\t" + std::to_string(120 + i) + "\tnan\r\n";
  EXPECT_EQ(rescore(s), 0);
  EXPECT_EQ(read_file(dir_ / "out.txt"), output({0}, 0));
}

TEST_F(Rescore, AMissingFileGivesMinusOneAndWritesNothing) {
  const RescoreResult r = rescore_movement_file(dir_ / "missing_MI.txt", dir_ / "ImmobilityIndex.txt", Protocol());
  EXPECT_EQ(r.total, -1);
  EXPECT_NE(rescore_status(r, Protocol()).find("cannot open"), std::string::npos);
  struct stat st;
  // The output must not exist at all, not even as an empty file.
  EXPECT_NE(stat((dir_ / "ImmobilityIndex.txt").c_str(), &st), 0);
}

TEST_F(Rescore, ALongTokenIsReadWhole) {
  // A value of 303 characters, well within the 4096 allowed, and far below the movement threshold.
  // Read in pieces, it would shift the fields after it; read whole, it gives one still bin of 5 s.
  const std::string long_mi = "0." + std::string(300, '0') + "1";
  std::string s = kHeader;
  for (int i = 0; i <= 50; ++i) s += std::to_string(i) + " 0 " + std::to_string(120 + i) + " " + long_mi + "\n";
  EXPECT_EQ(rescore(s), 5);
}

// What one token, line or file may cost is bounded: a hostile input is
// refused with a short message, never held whole or echoed whole.
TEST_F(Rescore, AHugeTokenLineOrFileIsRefusedWithAShortMessage) {
  // 10 MiB of digits, so a message that quoted the token would break the 300 character bound
  // below.
  const std::string huge(10 << 20, '7');
  struct Case {
    const char* name;
    std::string content;
    const char* reason;
  };
  std::string many = kHeader;
  // The loop includes kMaxSamples itself and so writes one sample more than the limit, 360001 in
  // all, each of them valid.
  for (int i = 0; i <= kMaxSamples; ++i) many += std::to_string(i) + " 0 " + std::to_string(120 + i) + " 0\n";
  for (const Case& c : {Case{"a huge number", kHeader + "0 0 120 " + huge + "\n", "longer than 4096 characters"},
                        Case{"a huge word", kHeader + "0 0 120 x" + huge + "\n", "longer than 4096 characters"},
                        Case{"too many samples", many, "more than 360000 samples"}}) {
    SCOPED_TRACE(c.name);
    write_file(dir_ / "in_MI.txt", c.content);
    const RescoreResult r = rescore_movement_file(dir_ / "in_MI.txt", dir_ / "out.txt", Protocol());
    EXPECT_EQ(r.total, -1);
    // The printed message is cut as well, so a failing test does not flood the log.
    EXPECT_NE(r.input.message().find(c.reason), std::string::npos) << r.input.message().substr(0, 200);
    EXPECT_LT(r.input.message().size(), 300u);
  }
  // The list reader keeps the same bound for a line, and its message gives the line's number from
  // 1.
  write_file(dir_ / "FileList.txt", "a_MI.txt\n" + huge + "\n");
  const Error e = batch_process_list(dir_ / "FileList.txt", dir_ / "Immobility_Time.txt",
                                     [](const std::string&, const std::string&) { return 0; });
  EXPECT_NE(e.message().find("line 2 is longer than 4096 characters"), std::string::npos) << e.message().substr(0, 200);
  EXPECT_LT(e.message().size(), 300u);
}

TEST_F(Rescore, BatchFindsRelativeEntriesFromTheListsFolder) {
  make_dir(dir_ / "a");
  make_dir(dir_ / "b");
  write_file(dir_ / "a/rat_MI.txt", samples(51, 51));    // 5
  write_file(dir_ / "b/rat_MI.txt", samples(101, 101));  // 10
  write_file(dir_ / "top_MI.txt", samples(51, 0));       // 0
  write_file(dir_ / "with space_MI.txt", samples(51, 51));
  // Six entries on five lines. A blank parts two names on the second line but belongs to the name
  // on the fourth, where the blanks around it are dropped. The third line is an absolute path to
  // the first entry's file, which is therefore scored twice.
  const std::string list = "a/rat_MI.txt\nb/rat_MI.txt top_MI.txt\r\n" + dir_ / "a/rat_MI.txt" +
                           "\n  with space_MI.txt \nmissing_MI.txt\n";
  write_file(dir_ / "FileList.txt", list);
  // From the root no relative entry can be found through the current folder, only through the
  // list's.
  enter_dir("/");  // wherever the program stands
  std::vector<std::string> paths;
  ASSERT_TRUE(batch_process_list(dir_ / "FileList.txt", dir_ / "Immobility_Time.txt",
                                 [&](const std::string&, const std::string& path) {
                                   // The callback's second argument is the path already resolved
                                   // against the list's folder; it is kept to be checked below.
                                   paths.push_back(path);
                                   return rescore_movement_file(path, folder_of(path) + "/" + kRescoreOutput, Protocol())
                                       .total;
                                 }).ok());
  // Entries appear as the list writes them, not as resolved, in the list's order. The missing file
  // gets -1 in its row, and the batch still succeeds.
  EXPECT_EQ(read_file(dir_ / "Immobility_Time.txt"),
            "a/rat_MI.txt\t5\r\nb/rat_MI.txt\t10\r\ntop_MI.txt\t0\r\n" + dir_ / "a/rat_MI.txt" +
                "\t5\r\nwith space_MI.txt\t5\r\nmissing_MI.txt\t-1\r\n");
  ASSERT_EQ(paths.size(), 6u);
  EXPECT_EQ(paths[1], dir_ / "b/rat_MI.txt");
  EXPECT_EQ(paths[5], dir_ / "missing_MI.txt");
  // Each folder keeps the verdicts of its last entry.
  EXPECT_EQ(read_file(dir_ / "a/ImmobilityIndex.txt"), output({1}, 5));
  // Both rat files have the same name, yet this one's two verdicts survive, since each output goes
  // to its input's folder.
  EXPECT_EQ(read_file(dir_ / "b/ImmobilityIndex.txt"), output({1, 1}, 10));
}

TEST_F(Rescore, AnEmptyListGivesAnEmptyResultAMissingOneNothing) {
  // kBatchOutput is a bare name here, so the current folder decides where the result goes.
  enter_dir(dir_.path());
  write_file(dir_ / "empty.txt", "");
  write_file(dir_ / "Immobility_Time.txt", "earlier");
  int calls = 0;
  // Counts the calls, to show that neither list leads to any scoring.
  const auto count = [&](const std::string&, const std::string&) { return ++calls; };
  const Error missing = batch_process_list("missing.txt", kBatchOutput, count);
  EXPECT_FALSE(missing.ok());
  EXPECT_NE(missing.message().find("missing.txt: cannot open list"), std::string::npos) << missing.message();
  EXPECT_EQ(read_file(dir_ / "Immobility_Time.txt"), "earlier") << "a mistyped list name empties nothing";
  // An empty list is a success, and unlike the missing one it does replace the earlier result.
  EXPECT_TRUE(batch_process_list("empty.txt", kBatchOutput, count).ok());
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(read_file(dir_ / "Immobility_Time.txt"), "");
}

// Result files go beside their input: its folder, which for a file at a
// root is the root itself (Windows' "E:" alone is that drive's current folder).
// A video's results lie beside it: its folder and a name join back into
// a path in that folder, with no doubled separator at a root ("//rat.avi"
// is a network path on Windows).
TEST(Paths, FolderAndNameOfAFileAndBackAgain) {
  // The joined path names the same file but need not repeat the input's text: rat.avi comes back
  // as ./rat.avi.
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
    const char* joined;
  };
  const std::vector<Case> cases = {
      {"/data/day1/rat.avi", "/data/day1", "rat.avi", "/data/day1/rat.avi"},
      {"day1/rat.avi", "day1", "rat.avi", "day1/rat.avi"},
      {"rat.avi", ".", "rat.avi", "./rat.avi"},
      {"/rat.avi", "/", "rat.avi", "/rat.avi"},
#ifdef _WIN32
      {"E:/rat.avi", "E:/", "rat.avi", "E:/rat.avi"},
      {"E:\\rat.avi", "E:\\", "rat.avi", "E:\\rat.avi"},
      {"E:\\day1\\rat.avi", "E:\\day1", "rat.avi", "E:\\day1/rat.avi"},
      {"E:/day1/rat.avi", "E:/day1", "rat.avi", "E:/day1/rat.avi"},
      {"\\rat.avi", "\\", "rat.avi", "\\rat.avi"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(folder_of(c.path), c.folder);
    EXPECT_EQ(file_name_of(c.path), c.name);
    // A slash is put in only where the folder does not already end in a separator, so / and
    // rat.avi give /rat.avi.
    EXPECT_EQ(in_folder(folder_of(c.path), file_name_of(c.path)), c.joined);
    // With 0 and 1 as its last arguments result_base adds nothing to the name, so it must equal
    // the plain join.
    EXPECT_EQ(result_base(folder_of(c.path), file_name_of(c.path), 0, 1), c.joined);
  }
}

}  // namespace
