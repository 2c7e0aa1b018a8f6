// kavrel-mark: a person plays a video and holds I while the animal is
// immobile; the marks go to <video>_human.csv for calibration.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sys/wait.h>

#include "gui_fixture.h"
#include "analysis/number_format.h"
#include "mark/mark_window.h"
#include "scoring/human_scores.h"
#include "ui/callbacks.h"

namespace {

std::vector<Interval> saved_marks(const std::string& file, const std::string& video) {
  HumanScores h;
  const Error e = read_human_scores(file, h);
  EXPECT_TRUE(e.ok()) << e.message();
  return h.intervals[video];
}

// Standard output of a shell command, and its exit status.
std::string output_of(const std::string& command, int& status) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  char buf[4096];
  for (std::size_t n; p && (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  status = p ? WEXITSTATUS(pclose(p)) : -1;
  return out;
}

class Marking : public GuiTest {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    write_coded_video(*dir_ / "coded.avi", test_codecs()[1], 300, 10);  // 30 s
  }
  static void TearDownTestSuite() { delete dir_; }
  void SetUp() override {
    GuiTest::SetUp();
    std::remove((*dir_ / "coded.avi_human.csv").c_str());
  }

  // A shown window on `video` whose clock the test moves.
  std::unique_ptr<MarkWindow> open(const std::string& video, const std::string& rater = "") {
    MarkOptions o;
    o.video = video;
    o.rater = rater;
    auto w = std::make_unique<MarkWindow>(o);
    EXPECT_EQ(w->failure(), "");
    w->set_clock([this] { return clock_; });
    w->show();
    Fl::focus(w.get());
    return w;
  }
  // A key as the person presses (or lets go of) it.
  static void key(MarkWindow& w, int key, int event = FL_KEYBOARD, int state = 0) {
    Fl::e_keysym = key;
    Fl::e_state = state;
    Fl::handle(event, &w);
    Fl::e_state = 0;
  }
  // Moves the clock on and lets the window's own timer show where playing got.
  void play_for(MarkWindow& w, double seconds, double expected) {
    clock_ += seconds;
    ASSERT_TRUE(wait_until([&] {
      Fl::wait(0.01);
      return std::fabs(w.shown_time() - expected) < 1e-9;
    })) << w.shown_time() << " instead of " << expected;
  }
  // Holds I from video time `from` for `seconds` of playing at normal speed.
  void hold_i(MarkWindow& w, double from, double seconds) {
    w.seek(from);
    key(w, ' ');
    key(w, 'i');
    play_for(w, seconds, from + seconds);
    key(w, 'i', FL_KEYUP);
    key(w, ' ');
  }
  int frame_shown(const MarkWindow& w) { return read_frame_code(w.source().current, w.source().width); }

  double clock_ = 100;
  static TempDir* dir_;
};
TempDir* Marking::dir_ = nullptr;

TEST_F(Marking, HoldingIMarksTheStretchHeldAndSavesItAtOnce) {
  auto w = open(*dir_ / "coded.avi");
  EXPECT_EQ(frame_shown(*w), 0);
  key(*w, ' ');
  play_for(*w, 2.0, 2.0);
  EXPECT_EQ(frame_shown(*w), 20);
  key(*w, 'i');
  play_for(*w, 1.0, 3.0);
  key(*w, 'i');  // the key's own repeat while held
  EXPECT_TRUE(w->marks().marking());
  EXPECT_NEAR(w->marks().marked_within(0, 30, w->now()), 1.0, 1e-9) << "the mark grows while held";
  play_for(*w, 2.0, 5.0);
  key(*w, 'i', FL_KEYUP);
  EXPECT_FALSE(w->marks().marking());
  std::vector<Interval> saved = saved_marks(*dir_ / "coded.avi_human.csv", "coded.avi");
  ASSERT_EQ(saved.size(), 1u) << "saved when the mark ended, not at close";
  EXPECT_NEAR(saved[0].start, 2.0, 0.1);
  EXPECT_NEAR(saved[0].end, 5.0, 0.1);

  // ] doubles the speed, [ halves it; T makes I a toggle.
  key(*w, ']');
  play_for(*w, 1.0, 7.0);
  key(*w, '[');
  key(*w, '[');
  EXPECT_EQ(w->speed(), 0.5);
  key(*w, 't');
  key(*w, 'i');
  key(*w, 'i', FL_KEYUP);
  play_for(*w, 1.0, 7.5);
  EXPECT_TRUE(w->marks().marking()) << "a toggled mark runs on without the key";
  key(*w, 'i');
  key(*w, 'i', FL_KEYUP);
  key(*w, ' ');
  saved = saved_marks(*dir_ / "coded.avi_human.csv", "coded.avi");
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_NEAR(saved[1].start, 7.0, 0.1);
  EXPECT_NEAR(saved[1].end, 7.5, 0.1);

  // Shift steps one frame, an arrow alone one second.
  key(*w, FL_Right, FL_KEYBOARD, FL_SHIFT);
  EXPECT_NEAR(w->shown_time(), 7.6, 1e-9);
  EXPECT_EQ(frame_shown(*w), 76);
  key(*w, FL_Left);
  EXPECT_NEAR(w->shown_time(), 6.6, 1e-9);

  // A click on a mark offers to remove it; elsewhere it moves there.
  Fl_Widget* bar = w->child(1);
  const auto click = [&](double t) {
    Fl::e_x = bar->x() + static_cast<int>(bar->w() * t / w->source().length);
    Fl::e_y = bar->y() + bar->h() / 2;
    w->handle(FL_PUSH);
  };
  gui::answer_yes = false;
  click(3.5);
  ASSERT_EQ(gui::questions.size(), 1u);
  EXPECT_EQ(gui::questions[0], "Remove the mark from 2.0 s to 5.0 s?");
  EXPECT_EQ(w->marks().marks().size(), 2u);
  gui::answer_yes = true;
  click(3.5);
  EXPECT_EQ(saved_marks(*dir_ / "coded.avi_human.csv", "coded.avi").size(), 1u);
  click(20);
  EXPECT_NEAR(w->shown_time(), 20, 30.0 / bar->w());
  EXPECT_TRUE(w->close());

  // Opened again, the marks are back.
  auto again = open(*dir_ / "coded.avi");
  ASSERT_EQ(again->marks().marks().size(), 1u);
  EXPECT_NEAR(again->marks().marks()[0].start, 7.0, 0.1);
  again->close();

  // Watching is not scoring: played, never marked and closed, nothing is said.
  auto watched = open(*dir_ / "coded.avi", "Cy");
  key(*watched, ' ');
  play_for(*watched, 1.0, 1.0);
  EXPECT_TRUE(watched->close());
  EXPECT_FALSE(exists(*dir_ / "coded.avi_human_Cy.csv"));
  // N says it: scored, never immobile.
  auto scored = open(*dir_ / "coded.avi", "Cy");
  key(*scored, ' ');
  play_for(*scored, 1.0, 1.0);
  key(*scored, 'n');
  EXPECT_EQ(read_file(*dir_ / "coded.avi_human_Cy.csv"), "file,start_s,end_s\r\ncoded.avi,,\r\n");
  EXPECT_TRUE(scored->close());
  // Not while marks say otherwise.
  auto marked = open(*dir_ / "coded.avi", "Dee");
  key(*marked, ' ');
  key(*marked, 't');
  key(*marked, 'i');
  key(*marked, 'i', FL_KEYUP);
  play_for(*marked, 1.0, 1.0);
  key(*marked, 'i');
  key(*marked, 'i', FL_KEYUP);
  key(*marked, 'n');
  EXPECT_NE(marked->status().find("marks say otherwise"), std::string::npos) << marked->status();
  EXPECT_EQ(saved_marks(*dir_ / "coded.avi_human_Dee.csv", "coded.avi").size(), 1u);
  EXPECT_TRUE(marked->close());
  std::remove((*dir_ / "coded.avi_human_Cy.csv").c_str());
  std::remove((*dir_ / "coded.avi_human_Dee.csv").c_str());
}

TEST_F(Marking, BadInputIsRefusedAndNoMarkIsLost) {
  // A video that does not open.
  write_file(*dir_ / "not_a_video.avi", "not a video");
  MarkOptions o;
  o.video = *dir_ / "not_a_video.avi";
  EXPECT_NE(MarkWindow(o).failure().find("not_a_video.avi"), std::string::npos);
  int status = 0;
  output_of(std::string(KAVREL_MARK) + " '" + *dir_ / "not_a_video.avi' 2>/dev/null", status);
  EXPECT_EQ(status, 1);
  output_of(std::string(KAVREL_MARK) + " --rater ../x '" + *dir_ / "coded.avi' 2>/dev/null", status);
  EXPECT_EQ(status, 2) << "a rater name cannot lead elsewhere";

  // A marks file that cannot be read is kept until the person says so.
  const std::string marks = *dir_ / "coded.avi_human_Bo.csv";
  const std::string bad = "file,start_s,end_s\ncoded.avi,9,oops\n";
  write_file(marks, bad);
  auto w = open(*dir_ / "coded.avi", "Bo");
  EXPECT_NE(w->marks_problem().find("coded.avi_human_Bo.csv:2:"), std::string::npos) << w->marks_problem();
  gui::answer_yes = false;
  hold_i(*w, 1, 2);
  EXPECT_EQ(read_file(marks), bad);
  ASSERT_FALSE(gui::questions.empty());
  EXPECT_NE(gui::questions.back().find("could not be read"), std::string::npos) << gui::questions.back();
  EXPECT_FALSE(w->close()) << "closing would lose the mark: the person said no";
  gui::answer_yes = true;
  hold_i(*w, 4, 1);
  std::vector<Interval> saved = saved_marks(marks, "coded.avi");
  ASSERT_EQ(saved.size(), 2u);

  // A full disk: the mark stays here and is saved with the next one.
  {
    const FileSizeLimit full_disk(8);
    hold_i(*w, 10, 1);
  }
  EXPECT_FALSE(w->marks().saved());
  EXPECT_EQ(saved_marks(marks, "coded.avi").size(), 2u);
  hold_i(*w, 20, 1);
  EXPECT_EQ(saved_marks(marks, "coded.avi").size(), 4u);
  EXPECT_TRUE(w->close());
  std::remove(marks.c_str());
}

MarkWindow* shown_mark_window() {
  for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
    if (auto* m = dynamic_cast<MarkWindow*>(w)) return m;
  return nullptr;
}

TEST_F(Marking, CtrlMMarksTheVideoOpenInTheMainWindow) {
  const auto ctrl_m = [] {
    Fl::e_keysym = 'm';
    Fl::e_state = FL_CTRL;
    Fl::handle(FL_KEYBOARD, ui->main_window);
    Fl::e_state = 0;
  };
  app->video.clear();
  ctrl_m();
  ASSERT_EQ(gui::alerts.size(), 1u);
  EXPECT_NE(gui::alerts[0].find("Open a video first"), std::string::npos);
  EXPECT_EQ(shown_mark_window(), nullptr);

  gui::press(on_open_file, *dir_ / "coded.avi");
  ctrl_m();
  MarkWindow* w = shown_mark_window();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->video(), *dir_ / "coded.avi");
  EXPECT_STREQ(w->label(), "kavrel-mark: coded.avi");
  // The main window's arrows stay its own: Right here moves the marking by a second.
  Fl::focus(w);
  Fl::e_keysym = FL_Right;
  Fl::handle(FL_KEYBOARD, w);
  EXPECT_NEAR(w->shown_time(), 1.0, 1e-9);
  EXPECT_EQ(app->position, 0);
  // A jump ends the mark being made where it was; closing with the main
  // window ends one and saves it.
  w->set_clock([this] { return clock_; });
  key(*w, ' ');
  key(*w, 'i');
  clock_ += 2;
  key(*w, FL_Right);
  EXPECT_NEAR(w->shown_time(), 4.0, 1e-9);
  key(*w, 'i', FL_KEYUP);
  key(*w, 'i');
  clock_ += 1;
  close_mark_window();
  EXPECT_FALSE(w->shown());
  const std::vector<Interval> saved = saved_marks(*dir_ / "coded.avi_human.csv", "coded.avi");
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_NEAR(saved[0].start, 1.0, 1e-9);
  EXPECT_NEAR(saved[0].end, 3.0, 1e-9);
  EXPECT_NEAR(saved[1].start, 4.0, 1e-9);
  EXPECT_NEAR(saved[1].end, 5.0, 1e-9);
}

// A video whose still stretches are known (a cellular automaton that
// changes every frame, frozen from 150 to 170 s, 200 to 215 s and 300 s on),
// marked here by two people; calibration finds thresholds that reproduce
// the first person's marks and tells how the two agree.
TEST_F(Marking, CalibrationOnMarksMadeHereRecoversTheStillStretches) {
  TempDir work;
  const std::string video = work / "known.avi";
  ASSERT_TRUE(run("ffmpeg -loglevel error -y -f lavfi -i cellauto=s=64x48:r=10:rule=110 -frames:v 3700 -filter_complex "
                  "'[0]split=4[a][b][c][d];[a][b]freezeframes=first=1500:last=1699:replace=1500[x];"
                  "[x][c]freezeframes=first=2000:last=2149:replace=2000[y];"
                  "[y][d]freezeframes=first=3000:last=3699:replace=3000' -c:v mpeg4 -q:v 2 '" + video + "'"));
  {
    auto first = open(video);
    hold_i(*first, 150, 20);
    hold_i(*first, 200, 15);
    hold_i(*first, 300, 60);
    EXPECT_TRUE(first->close());
    auto second = open(video, "B");
    hold_i(*second, 150, 20);
    hold_i(*second, 200, 20);  // one bin more than the first person
    hold_i(*second, 300, 60);
    EXPECT_TRUE(second->close());
  }
  int status = 0;
  const std::string score = std::string(KAVREL_SCORE);
  output_of(score + " record --x0 0 --y0 0 --r 20 '" + video + "'", status);
  ASSERT_EQ(status, 1) << "the pattern moves over the whole frame: the circle misses movement";
  const std::string report = output_of(score + " calibrate --manual '" + video + "_human.csv' --manual '" + video +
                                           "_human_B.csv' '" + video + "_MI.txt'",
                                       status);
  ASSERT_EQ(status, 0) << report;
  EXPECT_NE(report.find("Mean absolute error of totals: 0.00 s"), std::string::npos) << report;
  EXPECT_NE(report.find("bins agreeing: 48 of 48 (1.000)"), std::string::npos) << report;
  EXPECT_NE(report.find("\nhuman,Kavrel,1,n/a,0.00,0.00,0.00,1.000\n"), std::string::npos) << report;
  EXPECT_NE(report.find("\nB,Kavrel,1,n/a,-5.00,-5.00,-5.00,"), std::string::npos) << report;
  // 47 of 48 bins agree; 19 and 20 immobile.
  const double chance = (19.0 * 20 + 29.0 * 28) / (48.0 * 48);
  EXPECT_NE(report.find("\nhuman,B,1,n/a,5.00,5.00,5.00," + format_fixed((47.0 / 48 - chance) / (1 - chance), 3) + "\n"),
            std::string::npos)
      << report;

  // The thresholds found score the video as the first person did.
  double movement = 0, length = 0;
  ASSERT_EQ(std::sscanf(report.c_str(), "Best thresholds: Movement Threshold %lf, Length Threshold %lf", &movement,
                        &length),
            2)
      << report;
  TempDir again;
  const std::string summary =
      output_of(score + " record --x0 0 --y0 0 --r 20 --movement-threshold " + format_fixed(movement, 1) +
                    " --length-threshold " + format_fixed(length, 1) + " --out '" + again.path() + "' '" + video + "'",
                status);
  EXPECT_NE(summary.find("known.avi,95,48,2401,circle misses movement: "), std::string::npos) << summary;
}

}  // namespace
