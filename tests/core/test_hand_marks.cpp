// A person's marks made while a video plays, and the file they are kept in.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/calibration.h"
#include "analysis/protocol.h"
#include "scoring/hand_marks.h"
#include "scoring/human_scores.h"
#include "support/fixtures.h"

namespace {

// Keeps only the start and end of each mark, as pairs that EXPECT_EQ can compare and print when
// they differ.
std::vector<std::pair<double, double>> pairs(const std::vector<Interval>& marks) {
  std::vector<std::pair<double, double>> out;
  for (const Interval& m : marks) out.emplace_back(m.start, m.end);
  return out;
}

TEST(HumanScores, WrittenScoresReadBackAndRatersAreNamedByFile) {
  TempDir dir;
  HumanScores h;
  h.intervals["rat1.avi"] = {{130.25, 140.5}, {200, 230.125}};
  // An empty list is not the same as no entry: it is written as a row with both times blank, and
  // must come back as a key with no intervals.
  h.intervals["rat2.avi"] = {};
  ASSERT_TRUE(write_human_scores(dir / "h.csv", h).ok());
  EXPECT_EQ(read_file(dir / "h.csv"),
            "file,start_s,end_s\r\nrat1.avi,130.250,140.500\r\nrat1.avi,200.000,230.125\r\nrat2.avi,,\r\n");
  HumanScores back;
  ASSERT_TRUE(read_human_scores(dir / "h.csv", back).ok());
  EXPECT_EQ(pairs(back.intervals["rat1.avi"]), pairs(h.intervals["rat1.avi"]));
  // Looked up with count, since operator[] would insert the missing key and hide its loss.
  EXPECT_TRUE(back.intervals.count("rat2.avi"));

  EXPECT_EQ(human_file_name("/d/rat1.avi", ""), "/d/rat1.avi_human.csv");
  EXPECT_EQ(human_file_name("/d/rat1.avi", "Ana"), "/d/rat1.avi_human_Ana.csv");
  const std::vector<std::pair<std::string, std::string>> raters = {
      {"/d/rat1.avi_human.csv", ""},     {"/d/rat1.avi_human_Ana.csv", "Ana"},
      {"human.csv", ""},                 {"x_human_b-2.csv", "b-2"},
      {"x_human_a b.csv", ""},           {"x_human_.csv", ""},
  };
  for (const auto& [path, rater] : raters) EXPECT_EQ(rater_of(path), rater) << path;
  for (const char* bad : {"", "../x", "a b", "a/b", "a.csv"}) EXPECT_FALSE(valid_rater_name(bad)) << bad;
  EXPECT_TRUE(valid_rater_name("Ana_2-b"));
}

TEST(HandMarks, MarksJoinWhereTheyMeetAndCountInTheWindow) {
  TempDir dir;
  HandMarks m(dir / "v.avi", "");
  struct Step {
    double from, to;
    bool changed;
  };
  // The steps build on each other in this order. 139 to 151 overlaps 130 to 140 and 150 to 160,
  // leaving one mark from 130 to 160, and 175 to 170 is kept as 170 to 175.
  const std::vector<Step> steps = {
      {130, 140, true},  {150, 160, true},
      {145, 145, false},  // no length: dropped
      {139, 151, true},   // joins both
      {175, 170, true},   // made backwards
      {100, 125, true},   // partly before the window
  };
  for (const Step& s : steps) {
    m.begin(s.from);
    EXPECT_EQ(m.end(s.to), s.changed) << s.from;
  }
  EXPECT_EQ(pairs(m.marks()), (std::vector<std::pair<double, double>>{{100, 125}, {130, 160}, {170, 175}}));
  // Of 100 to 125 only the 5 s after 120 count; the other two marks lie wholly inside the window.
  EXPECT_DOUBLE_EQ(m.marked_within(120, 360, 0), 5 + 30 + 5);
  // The open mark counts up to now, not twice where a done one lies.
  m.begin(155);
  // The open mark runs from 155 to 168, but 155 to 160 is already in a done mark, so it adds only
  // 8 s.
  EXPECT_DOUBLE_EQ(m.marked_within(120, 360, 168), 5 + 30 + 8 + 5);
  // Ending where it began drops the open mark and leaves the list unchanged, so the indexes below
  // refer to the same three marks in order of start.
  EXPECT_FALSE(m.end(155));
  EXPECT_EQ(m.mark_at(135), 1);
  EXPECT_EQ(m.mark_at(165), -1);
  m.remove(1);
  EXPECT_EQ(pairs(m.marks()), (std::vector<std::pair<double, double>>{{100, 125}, {170, 175}}));
}

TEST(HandMarks, SavedMarksLoadBackBesideOtherVideosRows) {
  TempDir dir;
  write_file(dir / "v.avi_human_Bo.csv", "file,start_s,end_s\nother.avi,1,2\nv.avi,10,20\n");
  HandMarks m(dir / "v.avi", "Bo");
  ASSERT_TRUE(m.load().ok());
  EXPECT_EQ(pairs(m.marks()), (std::vector<std::pair<double, double>>{{10, 20}}));
  m.begin(30);
  m.end(31.5);
  ASSERT_TRUE(m.save().ok());
  EXPECT_EQ(read_file(dir / "v.avi_human_Bo.csv"),
            "file,start_s,end_s\r\nother.avi,1.000,2.000\r\nv.avi,10.000,20.000\r\nv.avi,30.000,31.500\r\n");
  // Every mark removed: the video is still listed as scored.
  m.remove(0);
  // Index 0 again, because the mark left over has moved down to it.
  m.remove(0);
  ASSERT_TRUE(m.save().ok());
  EXPECT_EQ(read_file(dir / "v.avi_human_Bo.csv"), "file,start_s,end_s\r\nother.avi,1.000,2.000\r\nv.avi,,\r\n");
  // The animal in circle 2 of several: its own file and row, as its results are named.
  HandMarks second(dir / "v.avi", "Bo", 2);
  // No file exists yet for this circle: loading succeeds and gives no marks.
  ASSERT_TRUE(second.load().ok());
  EXPECT_TRUE(second.marks().empty()) << "the video's marks are not this animal's";
  second.begin(5);
  second.end(6);
  ASSERT_TRUE(second.save().ok());
  EXPECT_EQ(second.file(), dir / "v.avi_c2_human_Bo.csv");
  EXPECT_EQ(read_file(dir / "v.avi_c2_human_Bo.csv"), "file,start_s,end_s\r\nv.avi_c2,5.000,6.000\r\n");
  HumanScores read;
  ASSERT_TRUE(read_human_scores(second.file(), read).ok());
  EXPECT_EQ(read.intervals.count(video_key(dir / "v.avi_c2_MI.txt")), 1u) << "calibrate meets it with that circle's results";
}

TEST(HandMarks, AnUnreadableFileIsKeptUntilConfirmedAndAFailedSaveKeepsTheMarks) {
  TempDir dir;
  // The end lies before the start, which the reader refuses, although begin and end accept a mark
  // made backwards. The bad row is the file's second line, hence the ":2:" in the message.
  const std::string bad = "file,start_s,end_s\nv.avi,20,10\n";
  write_file(dir / "v.avi_human.csv", bad);
  HandMarks m(dir / "v.avi", "");
  const Error e = m.load();
  EXPECT_NE(e.message().find("v.avi_human.csv:2:"), std::string::npos) << e.message();
  m.begin(1);
  m.end(2);
  // After a failed load, save refuses and leaves the file's bytes alone until replace_unreadable
  // is called.
  EXPECT_FALSE(m.save().ok());
  EXPECT_EQ(read_file(dir / "v.avi_human.csv"), bad);
  m.replace_unreadable();

#ifndef _WIN32  // no file size limit there to make a full disk with
  Error full;
  {
    // 8 bytes is less than the header row needs, so the write fails partway. The limit must end
    // with this block, or the later save would fail too.
    const FileSizeLimit full_disk(8);
    full = m.save();
  }
  EXPECT_FALSE(full.ok());
  EXPECT_FALSE(m.saved());
  // The failed save must leave the old contents whole, not cut short.
  EXPECT_EQ(read_file(dir / "v.avi_human.csv"), bad);
  EXPECT_EQ(m.marks().size(), 1u);
#endif
  ASSERT_TRUE(m.save().ok());
  EXPECT_TRUE(m.saved());
  EXPECT_EQ(read_file(dir / "v.avi_human.csv"), "file,start_s,end_s\r\nv.avi,1.000,2.000\r\n");
}

TEST(Calibration, TwoPeopleAgreeOnKavrelsBins) {
  // Same samples, marks that differ by one bin (the second person also
  // marks 215.1 to 220.1 s).
  CalibrationVideo a, b;
  // 2401 samples 0.1 s apart run from 120 to 360 s: 240 s, or 48 bins of 5 s.
  for (int i = 0; i < 2401; ++i) a.samples.push_back(MovementSample{i, 120 + i * 0.1, 0});
  b.samples = a.samples;
  a.human = {{150, 170}, {200, 215}};
  b.human = {{150, 170}, {200, 220}};
  const Agreement same = between_raters({a}, {a}, Protocol());
  EXPECT_DOUBLE_EQ(same.kappa, 1);
  EXPECT_DOUBLE_EQ(same.bias, 0);
  const Agreement differ = between_raters({a}, {b}, Protocol());
  // The marks total 35 s and 40 s, so the bias is the second person's time minus the first's.
  EXPECT_NEAR(differ.bias, 5, 1e-9);
  EXPECT_NEAR(differ.bin_accuracy, 47.0 / 48, 1e-12);
  // Observed 47/48, by chance (7 x 8 + 41 x 40) / 48^2 (7 and 8 bins immobile).
  const double chance = (7.0 * 8 + 41.0 * 40) / (48.0 * 48);
  // In numbers, (2256 - 1696) / (2304 - 1696) = 560 / 608, about 0.921.
  EXPECT_NEAR(differ.kappa, (47.0 / 48 - chance) / (1 - chance), 1e-12);
  EXPECT_TRUE(std::isnan(differ.pearson_r)) << "one video: no correlation";
}

}  // namespace
