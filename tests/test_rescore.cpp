// Re-scoring saved movement index files, one at a time and from a list.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/platform.h"
#include "commands/batch.h"
#include "commands/rescore.h"
#include "tests/fixtures.h"

namespace {

// Four words, which the reader skips like a record; the "a b c d" case in Table shows that their
// text does not matter.
const std::string kHeader = "Index\tRecordTime\tVideoTime\tMI\r\n";

// A movement index file of `count` samples from index `first`, still while
// the index is below `still_until`.
std::string samples(int count, int still_until, int first = 0) {
  // samples(51, 51) runs from index 0 to 50 and gives one verdict, at 50. The video time is 120 +
  // i so that the first record does not hold a 0, which would end the scoring.
  std::string s = kHeader;
  for (int i = first; i < first + count; ++i)
    s += std::to_string(i) + "\t0\t" + std::to_string(120 + i) + "\t" + (i < still_until ? "2.94118e-006" : "12.5") +
         "\r\n";
  return s;
}

std::string output(const std::vector<int>& verdicts, int total) {
  std::string s = "Index\tImI\r\n";
  for (std::size_t i = 0; i < verdicts.size(); ++i) s += std::to_string(i) + "\t" + std::to_string(verdicts[i]) + "\r\n";
  return s + "\r\nIm. Time\t" + std::to_string(total);
}

class Rescore : public ::testing::Test {
 protected:
  void SetUp() override { start_ = platform::current_dir(); }
  // process_movement_file moves the working directory to the input's folder; going back here,
  // before dir_ is destroyed, keeps one test from affecting the next.
  void TearDown() override { platform::change_dir(start_); }
  int rescore(const std::string& content, double mt = 6, double lt = 2.5) {
    write_file(dir_ / "in_MI.txt", content);
    return rescore_movement_file(dir_ / "in_MI.txt", dir_ / "out.txt", mt, lt).total;
  }
  TempDir dir_;
  std::string start_;
};

TEST_F(Rescore, Table) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<int> verdicts;
    double movement_threshold = 6, length_threshold = 2.5;
  };
  std::string three_tokens = samples(50, 0) + "50\t0\t170";  // no MI: read as 0, still
  // With 1e-6 as movement threshold the still value 2.94118e-006 lies above it, so both verdicts
  // turn to 0.
  const std::vector<Case> cases = {
      {"empty file", "", {}},
      {"header only", kHeader, {}},
      {"full recording", samples(2401, 1000), std::vector<int>(20, 1)},
      {"other thresholds", samples(101, 101), {0, 0}, 1e-6, 2.5},
      {"video time 0 first ends it", kHeader + "0\t0\t0\t1\r\n" + samples(60, 60).substr(kHeader.size()), {}},
      {"a last record of two tokens is not scored", samples(50, 50) + "50\t0", {}},
      {"a last record of three tokens scores MI 0", three_tokens, {0}, 6, 0.5},
      {"negative indexes: multiples of 50 still judge", samples(101, 101, -100), {1, 1}},
      {"spaces and one record per line alike", "a b c d 0 0 1 0 1 0 2 0 50 0 3 0", {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> verdicts = c.verdicts;
    // 2401 samples cover indexes 0 to 2400, so there are 2400 / 50 = 48 verdicts: the 20 listed
    // ones, then 28 zeros. The total is 20 * 5 = 100 seconds.
    if (std::string(c.name) == "full recording") verdicts.resize(48, 0);
    int total = 0;
    for (int v : verdicts) total += 5 * v;
    EXPECT_EQ(rescore(c.content, c.movement_threshold, c.length_threshold), total);
    EXPECT_EQ(read_file(dir_ / "out.txt"), output(verdicts, total));
  }
}

TEST_F(Rescore, NotANumberReadsBackAsNotStill) {
  std::string s = kHeader;
  // A comparison with nan is false, so no sample counts as still and the bin judged at index 50
  // gets verdict 0.
  for (int i = 0; i <= 50; ++i) s += std::to_string(i) + "\t0\t" + std::to_string(120 + i) + "\tnan\r\n";
  EXPECT_EQ(rescore(s), 0);
  EXPECT_EQ(read_file(dir_ / "out.txt"), output({0}, 0));
}

TEST_F(Rescore, AMissingFileGivesMinusOneAndWritesNothing) {
  FilePath f;
  EXPECT_EQ(process_movement_file(f, (dir_ / "missing_MI.txt").c_str(), 6, 2.5), -1);
  // The name is stored and the folder entered even though opening the file then fails.
  EXPECT_EQ(f.name, "missing_MI.txt");
  EXPECT_EQ(platform::current_dir(), dir_.path());
  struct stat st;
  EXPECT_NE(stat((dir_ / "ImmobilityIndex.txt").c_str(), &st), 0);
  EXPECT_EQ(process_movement_file(f, nullptr, 6, 2.5), -1);
}

TEST_F(Rescore, ItsOwnOutputAsInputIsEmptiedFirst) {
  // Read intact, 200 still samples would give verdicts at 50, 100 and 150, so 15 seconds. The
  // result file has this same name and is emptied before the input is read, which leaves nothing
  // to score.
  write_file(dir_ / "ImmobilityIndex.txt", samples(200, 200));
  FilePath f;
  EXPECT_EQ(process_movement_file(f, (dir_ / "ImmobilityIndex.txt").c_str(), 6, 2.5), 0);
  EXPECT_EQ(read_file(dir_ / "ImmobilityIndex.txt"), output({}, 0));
}

TEST_F(Rescore, ALongTokenIsReadWhole) {
  // 303 characters for a value near 1e-301, far below the threshold. A token cut short would leave
  // its tail to be read as the next column and shift the records after it.
  const std::string long_mi = "0." + std::string(300, '0') + "1";
  std::string s = kHeader;
  for (int i = 0; i <= 50; ++i) s += std::to_string(i) + " 0 " + std::to_string(120 + i) + " " + long_mi + "\n";
  EXPECT_EQ(rescore(s), 5);
}

TEST_F(Rescore, BatchFollowsEveryEntry) {
  mkdir((dir_ / "a").c_str(), 0755);
  mkdir((dir_ / "b").c_str(), 0755);
  write_file(dir_ / "a/one_MI.txt", samples(51, 51));    // 5
  write_file(dir_ / "b/two_MI.txt", samples(101, 101));  // 10
  write_file(dir_ / "b/three_MI.txt", samples(101, 0));  // 0
  write_file(dir_ / "top_MI.txt", samples(51, 51));      // 5
  // Line breaks, spaces and a tab are mixed because entries are split at white space. The second
  // top_MI.txt follows an entry in b, so it is looked for there and gives -1.
  const std::string list = "top_MI.txt\n" + dir_ / "a/one_MI.txt" + "\n" + dir_ / "b/two_MI.txt" +
                           "  three_MI.txt\ttop_MI.txt\n" + dir_ / "b/two_MI.txt" + "\n";
  write_file(dir_ / "FileList.txt", list);
  FilePath f;
  set_file_path(f, (dir_ / "FileList.txt").c_str());
  std::string error;
  ASSERT_TRUE(batch_process_list(f.name, [&](const std::string& e) {
    return process_movement_file(f, e.c_str(), 6, 2.5);
  }, error));
  // A bare name after an entry with a directory is looked for in that directory.
  EXPECT_EQ(read_file(dir_ / "Immobility_Time.txt"),
            "top_MI.txt\t5\r\n" + dir_ / "a/one_MI.txt" + "\t5\r\n" + dir_ / "b/two_MI.txt" +
                "\t10\r\nthree_MI.txt\t0\r\ntop_MI.txt\t-1\r\n" + dir_ / "b/two_MI.txt" + "\t10\r\n");
  // Each directory keeps the verdicts of its last entry.
  EXPECT_EQ(read_file(dir_ / "a/ImmobilityIndex.txt"), output({1}, 5));
  // three_MI.txt left two zeros here and the repeated two_MI.txt wrote over them; the missing
  // top_MI.txt in between wrote nothing.
  EXPECT_EQ(read_file(dir_ / "b/ImmobilityIndex.txt"), output({1, 1}, 10));
  EXPECT_EQ(read_file(dir_ / "ImmobilityIndex.txt"), output({1}, 5));
  EXPECT_EQ(f.name, "two_MI.txt");
}

// A list that cannot be opened counts as an empty one: the call succeeds and the callback is not
// run.
TEST_F(Rescore, AnEmptyOrMissingListGivesAnEmptyResult) {
  for (const char* list : {"empty.txt", "missing.txt"}) {
    if (std::string(list) == "empty.txt") write_file(dir_ / list, "");
    platform::change_dir(dir_.path());
    std::string error;
    int calls = 0;
    EXPECT_TRUE(batch_process_list(list, [&](const std::string&) { return ++calls; }, error));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(read_file(dir_ / "Immobility_Time.txt"), "");
  }
}

}  // namespace
