// Thresholds from a person's scores, the agreement figures, and the plots.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "analysis/calibration.h"
#include "scoring/human_scores.h"
#include "scoring/run_record.h"
#include "scoring/svg_plot.h"
#include "system/paths.h"
#include "support/fixtures.h"

namespace {

constexpr int kSamples = 2401;

// The video time window of bin k (k >= 1) of a full recording from 120 s.
double bin_start(int k) { return 125.1 + 5 * (k - 1); }

// A recording whose bins in `immobile` hold only still samples (MI 0) and
// whose other bins only moving ones (MI 100).
CalibrationVideo video(const std::string& name, const std::vector<int>& immobile, std::vector<Interval> human) {
  CalibrationVideo v;
  v.name = name;
  for (int i = 0; i < kSamples; ++i) {
    const int bin = i <= 50 ? 0 : (i - 1) / 50;
    const bool still = std::find(immobile.begin(), immobile.end(), bin) != immobile.end();
    v.samples.push_back(MovementSample{i, 120 + i * 0.1, still ? 0.0 : 100.0});
  }
  v.human = std::move(human);
  return v;
}

TEST(Calibration, AgreementFiguresOnAHandCheckedTable) {
  const std::vector<CalibrationVideo> videos = {
      video("a", {1, 2}, {{bin_start(1), bin_start(3)}, {bin_start(4), bin_start(4) + 2}}),  // K 10, H 12
      video("b", {1, 2, 3, 4}, {{bin_start(1), bin_start(2) + 3}, {bin_start(3), bin_start(5)}}),  // K 20, H 18
      video("c", {1, 2, 3, 4, 5, 6}, {{bin_start(1), bin_start(7)}, {bin_start(8), bin_start(8) + 3}}),  // 30, 33
  };
  const Agreement a = agreement(videos, Protocol());
  ASSERT_EQ(a.videos.size(), 3u);
  EXPECT_EQ(a.videos[0].kavrel_total, 10);
  EXPECT_NEAR(a.videos[0].human_total, 12, 1e-9);
  EXPECT_NEAR(a.videos[1].human_total, 18, 1e-9);
  EXPECT_NEAR(a.videos[2].human_total, 33, 1e-9);
  EXPECT_EQ(a.videos[2].bins_agreeing, 47);  // the 3 s in bin 8 make it immobile for the person
  EXPECT_NEAR(a.mean_abs_error, 7.0 / 3, 1e-9);
  EXPECT_NEAR(a.bias, -1.0, 1e-9);
  EXPECT_NEAR(a.upper, -1 + 1.96 * std::sqrt(7.0), 1e-9);
  EXPECT_NEAR(a.lower, -1 - 1.96 * std::sqrt(7.0), 1e-9);
  EXPECT_NEAR(a.pearson_r, 210 / std::sqrt(200.0 * 234), 1e-9);
  EXPECT_NEAR(a.bin_accuracy, 143.0 / 144, 1e-12);
  EXPECT_NEAR(a.kappa, 3144.0 / 3288, 1e-9);
}

TEST(Calibration, HumanIntervalsMayOverlapComeInAnyOrderAndRunPastTheWindow) {
  CalibrationVideo v = video("v", {}, {{bin_start(3), bin_start(4)},
                                       {bin_start(1) + 1, bin_start(2) + 4},
                                       {bin_start(1), bin_start(1) + 2},  // overlaps the one before
                                       {0, 121},                          // starts before the window
                                       {355, 900}});                      // ends after it
  const std::vector<Bin> bins = rule_bins(v, Protocol());
  ASSERT_EQ(bins.size(), 48u);
  EXPECT_NEAR(bins[0].start, 120, 1e-9);
  EXPECT_NEAR(bins[0].end, 125.1, 1e-9);
  EXPECT_FALSE(bins[0].human_immobile);  // 1 s of 5.1
  EXPECT_TRUE(bins[1].human_immobile);
  EXPECT_TRUE(bins[2].human_immobile);  // 4 s of 5
  EXPECT_TRUE(bins[3].human_immobile);
  EXPECT_TRUE(bins[47].human_immobile);
  // 1 + 9 + 5 s, and 355 s to the window's end at 360.1 s.
  EXPECT_NEAR(human_total(v, Protocol()), 1 + 9 + 5 + 5.1, 1e-9);
}

TEST(Calibration, FindsThresholdsThatReproduceThePersonsScoring) {
  // Bins with a random share of still samples; the person scored them as
  // the rule would with 6.4 and 2.1, marking each edge a little off.
  std::mt19937 random(7);
  std::vector<CalibrationVideo> videos;
  const Thresholds truth{6.4, 2.1};
  for (int n = 0; n < 12; ++n) {
    CalibrationVideo v;
    v.name = "rat" + std::to_string(n);
    for (int i = 0; i < kSamples; ++i) {
      const int bin = i <= 50 ? 0 : (i - 1) / 50;
      const double share = ((bin * 7 + n * 13) % 11) / 10.0;
      const bool still = std::uniform_real_distribution<double>(0, 1)(random) < share;
      const double mi = still ? std::uniform_real_distribution<double>(0, 6.3)(random)
                              : std::uniform_real_distribution<double>(6.5, 40)(random);
      v.samples.push_back(MovementSample{i, 120 + i * 0.1, mi});
    }
    for (const Bin& b : rule_bins(v, Protocol())) {
      int still = 0;
      for (int i = b.first; i <= b.last; ++i) still += v.samples[i].mi < truth.movement;
      const double jitter = std::uniform_real_distribution<double>(-0.3, 0.3)(random);
      if (still > truth.length * 10) v.human.push_back(Interval{b.start + jitter, b.end + jitter});
    }
    videos.push_back(v);
  }
  const Calibration c = calibrate(videos, Protocol());
  const Agreement at_truth = agreement(videos, Protocol().with(truth));
  EXPECT_EQ(at_truth.bin_accuracy, 1.0);
  EXPECT_LE(c.at_best.mean_abs_error, at_truth.mean_abs_error + 1e-9);
  EXPECT_EQ(c.at_best.bin_accuracy, 1.0);
  EXPECT_GE(c.best.movement, 6.3);  // every threshold in 6.3 .. 6.5 splits the samples alike
  EXPECT_LE(c.best.movement, 6.5);
  EXPECT_NEAR(c.best.length, truth.length, 0.35);
  ASSERT_EQ(c.held_out_error.size(), videos.size());
  EXPECT_LT(c.cross_validated_error, 2.0);
  EXPECT_GT(c.held_out.kappa, 0.95);
  EXPECT_TRUE(c.degenerate.empty()) << c.degenerate.front();

  // A person who calls a bin immobile at 3 still samples: the fit says it leans on a trick of the rule.
  for (CalibrationVideo& v : videos) {
    v.human.clear();
    for (const Bin& b : rule_bins(v, Protocol())) {
      int still = 0;
      for (int i = b.first; i <= b.last; ++i) still += v.samples[i].mi < truth.movement;
      if (still > 2) v.human.push_back(Interval{b.start, b.end});
    }
  }
  const Calibration lean = calibrate(videos, Protocol());
  EXPECT_NEAR(lean.best.length, 0.2, 0.05);
  ASSERT_EQ(lean.degenerate.size(), 1u);
  EXPECT_EQ(lean.degenerate[0], "Length Threshold 0.2 s: a bin is immobile once 3 of its 50 samples are still");
}

// A recording whose every sample in bin k has movement index mi(k).
CalibrationVideo video_by_bin(const std::function<double(int)>& mi, std::vector<Interval> human) {
  CalibrationVideo v;
  v.name = "v";
  for (int i = 0; i < kSamples; ++i) v.samples.push_back(MovementSample{i, 120 + i * 0.1, mi(i <= 50 ? 0 : (i - 1) / 50)});
  v.human = std::move(human);
  return v;
}

double start_of(int bin) { return bin == 0 ? 120 : bin_start(bin); }

TEST(Calibration, ChoosesTheBinsThePersonMarkedOverAMatchingTotal) {
  // The person marks bins 0-11 immobile (index 3). Bins 12-23 are stiller
  // still (index 1) yet marked mobile; the rest move (index 20). A
  // Movement Threshold in 1-3 matches the total exactly on the wrong bins;
  // one above 3 gets bins 0-11 right at the price of 12-23.
  const CalibrationVideo v = video_by_bin([](int b) { return b < 12 ? 3.0 : b < 24 ? 1.0 : 20.0; },
                                          {{start_of(0), start_of(12)}});
  const Calibration c = calibrate({v}, Protocol());
  EXPECT_GT(c.best.movement, 3.0);
  EXPECT_LE(c.best.movement, 20.0);
  EXPECT_NEAR(c.at_best.kappa, 0.5, 1e-9);
  EXPECT_EQ(c.at_best.videos[0].bins_agreeing, 36);
  EXPECT_NEAR(agreement({v}, Protocol().with(Thresholds{2, 2.5})).mean_abs_error, 0, 0.11) << "the total matches";
}

TEST(Calibration, OnlyTheBinsThePersonJudgedCount) {
  // Bins 0-9 judged (0-4 immobile); bins 20-30 are still too, but nobody judged them.
  CalibrationVideo v = video_by_bin([](int b) { return b < 5 || (b >= 20 && b <= 30) ? 1.0 : 20.0; },
                                    {{start_of(0), start_of(5)}});
  v.rated = {{start_of(0), start_of(10)}};
  const Agreement judged = agreement({v}, Protocol());
  ASSERT_EQ(judged.videos.size(), 1u);
  EXPECT_EQ(judged.videos[0].bins, 10);
  EXPECT_EQ(judged.videos[0].bins_agreeing, 10);
  EXPECT_EQ(judged.videos[0].kavrel_total, 25);
  EXPECT_NEAR(judged.videos[0].human_total, 25.1, 1e-9) << "bin 0 holds 51 samples";
  EXPECT_NEAR(judged.kappa, 1.0, 1e-9);
  v.rated.clear();
  const Agreement whole = agreement({v}, Protocol());
  EXPECT_EQ(whole.videos[0].bins, 48);
  EXPECT_EQ(whole.videos[0].kavrel_total, 80);
  EXPECT_EQ(calibrate({v}, Protocol()).at_best.videos[0].bins, 48);

  // Rated bin by bin, as a rated-bins file gives them (at whole 5 s from
  // the window's start, a sample off Kavrel's): each half left out keeps
  // the person's whole bins, its total a sum of them.
  v.rated.clear();
  v.human.clear();
  for (int b = 0; b < 48; b += 2) {
    v.rated.push_back(Interval{120.0 + 5 * b, 125.0 + 5 * b});
    if (b < 5 || (b >= 30 && b <= 40)) v.human.push_back(v.rated.back());
  }
  const Calibration halves = calibrate({v}, Protocol());
  ASSERT_EQ(halves.held_out.videos.size(), 2u);
  EXPECT_EQ(halves.held_out.videos[0].bins + halves.held_out.videos[1].bins, 24);
  EXPECT_EQ(halves.held_out.videos[0].human_total, 15) << "bins 0, 2, 4";
  EXPECT_EQ(halves.held_out.videos[1].human_total, 30) << "bins 30 to 40";
}

TEST(HumanScores, ReadsRowsAndNamesWhatIsWrong) {
  TempDir dir;
  // As a spreadsheet saves "CSV UTF-8": a byte-order mark, CR LF, a quoted note over two lines.
  write_file(dir / "ok.csv",
             "\xEF\xBB\xBF" "file,start_s,end_s,observer\r\n"
             "rat1.wmv,130,140.5,\"A,\r\nsecond look\"\r\n"
             "rat1.wmv_MI.txt,100,110\r\n"
             "/data/rat2.wmv,,\r\n"
             "\r\n");
  HumanScores h;
  const Error read = read_human_scores(dir / "ok.csv", h);
  ASSERT_TRUE(read.ok()) << read.message();
  ASSERT_EQ(h.intervals.size(), 2u);
  EXPECT_EQ(h.intervals["rat1.wmv"].size(), 2u);
  EXPECT_TRUE(h.intervals["rat2.wmv"].empty());
  EXPECT_EQ(video_key("/x/rat1.wmv_MI.txt"), "rat1.wmv");

  // A video rated bin by bin: only the bins listed are judged; --confidence keeps some.
  write_file(dir / "clip_rated_bins.csv",
             "bin_start,immobile,confidence,note\n60,0,low,treading\n65,1,high,\"floats, still\"\n70,1,low,\n");
  HumanScores rated;
  ASSERT_TRUE(read_human_scores(dir / "clip_rated_bins.csv", rated).ok());
  ASSERT_NE(marks_of(rated, "clip.mp4"), nullptr) << "the video's name without its extension";
  EXPECT_EQ(marks_of(rated, "clip.mp4")->size(), 2u);
  ASSERT_NE(rated_of(rated, "clip.mp4"), nullptr);
  EXPECT_EQ(rated_of(rated, "clip.mp4")->size(), 3u);
  EXPECT_EQ(rated_of(h, "rat1.wmv"), nullptr) << "intervals judge the whole video";
  HumanScores firm;
  ASSERT_TRUE(read_human_scores(dir / "clip_rated_bins.csv", firm, "high").ok());
  ASSERT_EQ(rated_of(firm, "clip")->size(), 1u);
  EXPECT_EQ(rated_of(firm, "clip")->front().start, 65);
  EXPECT_EQ(rated_of(firm, "clip")->front().end, 70);
  EXPECT_EQ(marks_of(firm, "clip")->size(), 1u);

  const std::vector<std::pair<std::string, std::string>> bad = {
      {"bin_start,immobile\n60,2\n", ":2: expected bin_start,immobile with immobile 0 or 1"},
      {"rat1.wmv,130,140\n", ":1: a header row"},
      {"file,start,end\nrat1.wmv,130\n", ":2: expected file,start_s,end_s"},
      {"file,start,end\nrat1.wmv,1,2\nrat1.wmv,140,130\n", ":3: start and end"},
      {"file,start,end\nrat1.wmv,soon,130\n", ":2: start and end"},
      {"", "a header row"},
      {"file;start_s;end_s\nrat1.wmv;1;2\n", ":1: fields are separated by semicolons"},
      {"file,start_s,end_s\nrat1.wmv,1," + std::string(100000, '2') + "\n", ":2: longer than 65536 bytes"},
  };
  for (const auto& [content, message] : bad) {
    write_file(dir / "bad.csv", content);
    HumanScores b;
    const Error refused = read_human_scores(dir / "bad.csv", b);
    EXPECT_FALSE(refused.ok()) << content;
    EXPECT_NE(refused.message().find(message), std::string::npos) << refused.message();
  }
}

// Every tag opened is closed, in order.
bool well_formed(const std::string& xml) {
  std::vector<std::string> open;
  for (std::size_t at = xml.find('<'); at != std::string::npos; at = xml.find('<', at + 1)) {
    const std::size_t end = xml.find('>', at);
    if (end == std::string::npos) return false;
    const std::string tag = xml.substr(at + 1, end - at - 1);
    if (tag[0] == '?' || tag.back() == '/') continue;
    if (tag[0] == '/') {
      if (open.empty() || open.back() != tag.substr(1)) return false;
      open.pop_back();
    } else {
      open.push_back(tag.substr(0, tag.find(' ')));
    }
  }
  return open.empty();
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(Plots, AreWellFormedAndShadeTheImmobileBins) {
  const CalibrationVideo v = video("rat<1>", {1, 2, 5}, {{bin_start(1), bin_start(2)}});
  const std::string svg = movement_plot_svg(v.name, v.samples, Protocol());
  EXPECT_TRUE(well_formed(svg));
  EXPECT_EQ(count(svg, "class=\"immobile\""), 3u);
  EXPECT_NE(svg.find("rat&lt;1&gt;: immobile 15 s"), std::string::npos);
  EXPECT_NE(svg.find("Record time (s)"), std::string::npos);
  const Agreement a = agreement({v, video("b", {}, {})}, Protocol());
  for (const std::string& s : {totals_plot_svg(a), bland_altman_svg(a)}) {
    EXPECT_TRUE(well_formed(s));
    EXPECT_EQ(count(s, "<circle"), 2u);
  }
}


// Whatever bytes a video's name has, the JSON and SVG written with it are
// valid UTF-8: bytes that are not are read as Latin-1, and a shortened
// label never ends inside a character.
TEST(Utf8, NamesInJsonAndSvgAreValid) {
  struct Case {
    const char *name, *as, *why;
  };
  for (const Case& c : {Case{"rat1.avi", "rat1.avi", "ASCII as it is"}, Case{"r\xC3\xA9.avi", "r\xC3\xA9.avi", "UTF-8 as it is"},
                        Case{"r\xE9.avi", "r\xC3\xA9.avi", "Latin-1 e acute"}, Case{"r\xC3", "r\xC3\x83", "cut sequence"},
                        Case{"\xC0\xAF", "\xC3\x80\xC2\xAF", "overlong"}, Case{"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80", "surrogate"}}) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(as_utf8(c.name), c.as);
    EXPECT_EQ(as_utf8(c.as), c.as) << "valid UTF-8 stays as it is";
  }
  EXPECT_EQ(utf8_tail("a\xC3\xA9z", 2), "\xC3\xA9z");
  RunRecord r;
  r.video = "/data/Souris \xE9t\xE9 1.avi";
  const std::string json = run_record_text(r);
  EXPECT_NE(json.find("\"video\": \"/data/Souris \xC3\xA9t\xC3\xA9 1.avi\""), std::string::npos) << json;
  EXPECT_EQ(as_utf8(json), json);
  // A raster label long enough to be shortened, of two-byte characters, and one of Latin-1.
  std::string long_name;
  for (int i = 0; i < 30; ++i) long_name += "\xC3\xA9";
  const std::string svg = raster_svg("day", {RasterRow{long_name + ".avi", {true}}, RasterRow{"\xE9t\xE9.avi", {false}}}, Protocol());
  EXPECT_TRUE(well_formed(svg));
  EXPECT_EQ(as_utf8(svg), svg);
  EXPECT_NE(svg.find("\xC3\xA9t\xC3\xA9.avi"), std::string::npos);
}

}  // namespace
