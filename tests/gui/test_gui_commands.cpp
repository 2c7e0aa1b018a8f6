// Record, Process Data, Batch Processing and playback, driven through their callbacks.
#include "gui_fixture.h"  // before the toolkit: X11 defines clash with the test library

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_File_Input.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Value_Input.H>
#include <X11/keysym.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>

#include "analysis/protocol.h"
#include "app/settings.h"
#include "system/platform.h"
#include "commands/play.h"
#include "support/broken_videos.h"
#include "support/swim_scene.h"
#include "analysis/number_format.h"
#include "mark/open_mark.h"
#include "scoring/json.h"
#include "scoring/movement_file.h"
#include "scoring/svg_plot.h"
#include "ui/callbacks.h"
#include "ui/chooser.h"
#include "ui/main_ui.h"
#include "ui/region_control.h"
#include "ui/trace_window.h"
#include "ui/video_box.h"

namespace {

class Commands : public GuiTest {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    ASSERT_TRUE(run("ffmpeg -loglevel error -y -f lavfi -i color=c=gray:size=32x24:rate=10 -frames:v 3700 "
                    "-c:v mjpeg '" + *dir_ / "still.avi'"));
    write_coded_video(*dir_ / "coded.avi", test_codecs()[2], 300, 10);
  }
  static void TearDownTestSuite() { delete dir_; }
  void SetUp() override {
    GuiTest::SetUp();
    gui::set_circle(Circle{0, 0, 10});
  }
  void press_record() {
    ui->record_toggle->value(1);
    on_record(nullptr, nullptr);
  }
  static TempDir* dir_;
};
TempDir* Commands::dir_ = nullptr;

TEST_F(Commands, RecordWritesBothFilesBesideTheVideo) {
  gui::press(on_open_file, *dir_ / "still.avi");
  press_record();
  EXPECT_EQ(ui->record_toggle->value(), 0);
  EXPECT_NEAR(app->position, 360.1, 1e-6);
  EXPECT_STREQ(ui->scored_window->label(), "nothing to score from here") << "370 s: from 360.1 s on";
  EXPECT_STREQ(ui->record_time->value(), "240.0");
  EXPECT_STREQ(ui->record_clock->value(), "4 : 0.0");
  EXPECT_STREQ(ui->immobility_time->value(), "240");
  EXPECT_STREQ(ui->position_text->value(), "6 : 0.0");
  const std::string mi = read_file(*dir_ / "still.avi_MI.txt");
  EXPECT_EQ(mi.substr(0, 57), "Index\tRecordTime\tVideoTime\tMI\r\n0\t0\t120\t0\r\n1\t0.1\t120.1\t0\r\n");
  EXPECT_EQ(std::count(mi.begin(), mi.end(), '\n'), 2402);
  const std::string ii = read_file(*dir_ / "still.avi_II.txt");
  EXPECT_EQ(ii.substr(ii.size() - 22), "47\t1\r\n\r\nIm. Time\t240\r\n");
  const std::string run = read_file(*dir_ / "still.avi_run.json");
  EXPECT_NE(run.find("\"video\": \"" + *dir_ / "still.avi\""), std::string::npos) << run;
  EXPECT_NE(run.find("\"status\": \"ok\"\n}"), std::string::npos) << run;
  EXPECT_TRUE(gui::alerts.empty());
}

TEST_F(Commands, RecordAndProcessDataShowTheirTraceWhichSavesAsThePlot) {
  gui::press(on_open_file, *dir_ / "still.avi");
  press_record();
  ASSERT_NE(trace_window(), nullptr);
  EXPECT_TRUE(trace_window()->shown());
  int sx = 0, sy = 0, sw = 0, sh = 0;
  Fl::screen_work_area(sx, sy, sw, sh, ui->main_window->x(), ui->main_window->y());
  const Fl_Window& trace = *trace_window();
  EXPECT_TRUE(trace.x() >= sx && trace.y() >= sy && trace.x() + trace.w() <= sx + sw && trace.y() + trace.h() <= sy + sh)
      << "whole on the screen: " << trace.x() << "," << trace.y() << " " << trace.w() << "x" << trace.h();
  EXPECT_EQ(shown_trace().points.size(), 2401u);
  EXPECT_EQ(shown_trace().immobile.size(), 48u);
  EXPECT_NE(shown_trace().title.find("still.avi: immobile 240 s"), std::string::npos) << shown_trace().title;
  // Process Data with a threshold nothing is below: the trace follows.
  ui->movement_threshold->value(0);
  gui::press(on_process_data, *dir_ / "still.avi_MI.txt");
  EXPECT_TRUE(shown_trace().immobile.empty());
  EXPECT_NE(shown_trace().title.find("immobile 0 s"), std::string::npos) << shown_trace().title;
  // Saved, it is the picture kavrel-score plot writes.
  TempDir out;
  gui::answer = out / "trace.svg";
  save_trace();
  std::vector<MovementSample> samples;
  ASSERT_TRUE(read_movement_file(*dir_ / "still.avi_MI.txt", samples).ok());
  EXPECT_EQ(read_file(out / "trace.svg"), movement_plot_svg("still.avi", samples, Protocol().with(Thresholds{0, 2.5})));
  // It closes with the main window.
  const bool main_shown = ui->main_window->shown();
  on_main_window_close(nullptr, nullptr);
  EXPECT_FALSE(trace_window()->shown());
  if (main_shown) ui->main_window->show();
  enter_dir(start_dir_);
}

// Find Animal puts the circle over the animal of the open video and shows
// the position as before; where no animal moves it says so and leaves the
// circle alone.
// Find Animal works behind a window with its progress and a Cancel: a
// click on Record meanwhile starts nothing, then or when it ends, and Cancel
// (Escape) leaves the circle where it was, without a message.
TEST_F(Commands, FindAnimalCanBeCancelledAndKeepsNoClickForLater) {
  TempDir dir;
  const SwimScene scene = make_swim_scene(320, 240, 1, 5);
  ASSERT_TRUE(write_swim_video(dir / "rat.avi", scene, 50, 25));
  gui::press(on_open_file, dir / "rat.avi");
  const Circle before = current_circle();
  const auto same = [](const Circle& a, const Circle& b) { return a.x0 == b.x0 && a.y0 == b.y0 && a.r == b.r; };
  int shown = 0;
  while_busy = [&] {
    ++shown;
    gui::click(ui->record_toggle);
    gui::key_here(XK_Escape);
  };
  gui::click(ui->find_animal);
  while_busy = nullptr;
  EXPECT_EQ(shown, 1);
  gui::settle();
  EXPECT_TRUE(same(current_circle(), before));
  EXPECT_TRUE(gui::alerts.empty());
  EXPECT_TRUE(gui::questions.empty());
  EXPECT_EQ(ui->record_toggle->value(), 0);
  EXPECT_FALSE(exists(dir / "rat.avi_MI.txt"));
  // Closing the main window meanwhile cancels it, and the window closes once it has ended.
  ui->main_window->show();
  while_busy = [] { Fl::handle(FL_CLOSE, ui->main_window); };
  gui::click(ui->find_animal);
  while_busy = nullptr;
  for (int i = 0; i < 200 && ui->main_window->shown(); ++i) Fl::wait(0.01);
  EXPECT_FALSE(ui->main_window->shown());
  EXPECT_TRUE(same(current_circle(), before)) << "cancelled";
  ui->main_window->show();
  ui->main_window->wait_for_expose();  // mapped again, or a window manager's click goes nowhere
  gui::settle();
  // Not cancelled: the circle is found, and the click is still lost.
  bool busy_shown = false;
  while_busy = [&] {
    busy_shown = true;
    gui::click(ui->record_toggle);
  };
  gui::click(ui->find_animal);
  while_busy = nullptr;
  gui::settle();
  EXPECT_TRUE(busy_shown);
  EXPECT_FALSE(same(current_circle(), before));
  EXPECT_TRUE(gui::questions.empty());
  EXPECT_EQ(ui->record_toggle->value(), 0);
  EXPECT_FALSE(exists(dir / "rat.avi_MI.txt"));
}

// Two animals in one video: Find Animal finds both, puts the circle on the
// nearer one and offers to record every one; a click on the other puts the
// circle there; Record writes each animal's files, the bytes kavrel-score
// writes with a --circle for each.
TEST_F(Commands, TwoAnimalsAreFoundAndRecordedEachIntoItsOwnFiles) {
  TempDir dir, cli;
  const SwimScene scene = make_swim_scene(320, 240, 2, 7);
  ASSERT_TRUE(write_swim_video(dir / "pair.avi", scene, 50, 25));
  gui::set_circle(Circle{0, 0, 30});  // top left: nearer the left animal
  gui::set_window(0, 20);
  gui::press(on_open_file, dir / "pair.avi");
  gui::click(ui->find_animal);
  EXPECT_TRUE(gui::alerts.empty()) << gui::alerts.front();
  ASSERT_EQ(gui::questions.size(), 1u);
  EXPECT_NE(gui::questions[0].find("Found 2 animals"), std::string::npos) << gui::questions[0];
  ASSERT_EQ(app->animals.size(), 2u);
  ASSERT_EQ(app->more_circles.size(), 1u);
  const Circle left = app->animals[0], right = app->animals[1];
  const auto same = [](const Circle& a, const Circle& b) { return a.x0 == b.x0 && a.y0 == b.y0 && a.r == b.r; };
  EXPECT_TRUE(same(current_circle(), left)) << "the nearer one";
  EXPECT_TRUE(same(app->more_circles[0], right));
  // A click on the other animal puts the circle there; the first is recorded beside it.
  const double s = ui->video_box->scale();
  gui::click(ui->video_box, static_cast<int>((right.x0 + right.r) * s), static_cast<int>((right.y0 + right.r) * s));
  EXPECT_TRUE(same(current_circle(), right));
  ASSERT_EQ(app->more_circles.size(), 1u);
  EXPECT_TRUE(same(app->more_circles[0], left));
  // Numbered by place, left to right, whichever is selected: the same files
  // with the right animal selected as with the left, as locate numbers them.
  const std::vector<Circle> numbered = circles_to_record();
  ASSERT_EQ(numbered.size(), 2u);
  EXPECT_TRUE(same(numbered[0], left) && same(numbered[1], right));
  press_record();
  const auto circle = [](const Circle& c) {
    return " --circle " + format_double(c.x0) + "," + format_double(c.y0) + "," + format_double(c.r);
  };
  const int rc = std::system((std::string(KAVREL_SCORE) + " record" + circle(left) + circle(right) +
                              " --skip 0 --span 20 --out '" + cli.path() + "' '" + dir / "pair.avi' > /dev/null 2>&1")
                                 .c_str());
  ASSERT_TRUE(WIFEXITED(rc)) << rc;
  const std::vector<std::string> files = {"pair.avi_c1_MI.txt", "pair.avi_c1_II.txt", "pair.avi_c1_run.json",
                                          "pair.avi_c2_MI.txt", "pair.avi_c2_II.txt", "pair.avi_c2_run.json"};
  for (const std::string& f : files) {
    const std::string window = read_file(dir / f);
    EXPECT_GT(window.size(), 40u) << f;
    EXPECT_EQ(read_file(cli / f), window) << f;
  }
  EXPECT_FALSE(exists(dir / "pair.avi_MI.txt")) << "no file of one animal";
  // Every circle's result is in view: its total beside the first's, a trace of each.
  EXPECT_NE(std::string(ui->readout_source->tooltip()).find("circle 2: "), std::string::npos)
      << ui->readout_source->tooltip();
  EXPECT_NE(trace_note().find("Immobility Time circle 1: "), std::string::npos) << trace_note();
  EXPECT_EQ(shown_trace_index(), 0u);
  show_trace_of(1);
  EXPECT_EQ(std::string(trace_window()->label()), "Kavrel Movement Index: pair.avi_c2");
  trace_window()->hide();
  // Selected the other way, the same numbers and the same files.
  gui::click(ui->video_box, static_cast<int>((left.x0 + left.r) * s), static_cast<int>((left.y0 + left.r) * s));
  EXPECT_TRUE(same(current_circle(), left));
  ui->video_time->value(0);
  on_video_time(nullptr, nullptr);
  press_record();
  for (const std::string& f : files) EXPECT_EQ(read_file(dir / f), read_file(cli / f)) << f << ", left selected";
  trace_window()->hide();
  // Ctrl+M marks the selected animal: its own marks file, named as its results are.
  open_marking();
  bool marking_first = false;
  for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
    marking_first = marking_first || (w->label() && std::string(w->label()) == "kavrel-mark: pair.avi, circle 1");
  EXPECT_TRUE(marking_first);
  close_mark_window();
  enter_dir(start_dir_);
}

// A video opened again brings the circle its results were recorded with,
// when the person says so; several circles come back as several.
TEST_F(Commands, AVideoWithResultsOffersTheCirclesTheyWereRecordedWith) {
  TempDir dir;
  ASSERT_TRUE(run("cp '" + *dir_ / "still.avi' '" + dir / "one.avi' && cp '" + *dir_ / "still.avi' '" + dir / "two.avi'"));
  ASSERT_EQ(shell(std::string(KAVREL_SCORE) + " record --span 30 --circle 4,2,8 '" + dir / "one.avi' > /dev/null 2>&1"), 0);
  ASSERT_EQ(shell(std::string(KAVREL_SCORE) + " record --span 30 --circle 0,0,6 --circle 16,8,7 '" + dir / "two.avi' > /dev/null 2>&1"), 0);
  gui::set_circle(Circle{0, 0, 10});
  gui::answer_yes = false;
  gui::press(on_open_file, dir / "one.avi");
  ASSERT_EQ(gui::questions.size(), 1u);
  EXPECT_NE(gui::questions[0].find("one.avi has results recorded with the circle X0 4, Y0 2, R 8. The window's is "
                                   "X0 0, Y0 0, R 10."), std::string::npos) << gui::questions[0];
  EXPECT_EQ(current_circle(), (Circle{0, 0, 10})) << "Cancel keeps the window's";
  gui::answer_yes = true;
  gui::press(on_open_file, dir / "one.avi");
  EXPECT_EQ(current_circle(), (Circle{4, 2, 8}));
  gui::press(on_open_file, dir / "one.avi");
  EXPECT_EQ(gui::questions.size(), 2u) << "the same circle: nothing to ask";
  gui::press(on_open_file, dir / "two.avi");
  ASSERT_EQ(gui::questions.size(), 3u);
  EXPECT_NE(gui::questions[2].find("2 circles: X0 0, Y0 0, R 6; X0 16, Y0 8, R 7"), std::string::npos) << gui::questions[2];
  EXPECT_EQ(circles_to_record(), (std::vector<Circle>{{0, 0, 6}, {16, 8, 7}}));
  enter_dir(start_dir_);
}

TEST_F(Commands, FindAnimalPlacesTheCircleOverTheAnimal) {
  TempDir dir;
  const SwimScene scene = make_swim_scene(320, 240, 1, 5);
  ASSERT_TRUE(write_swim_video(dir / "rat.avi", scene, 50, 25));
  ASSERT_TRUE(write_swim_video(dir / "empty.avi", scene, 50, 25, {-1}));
  gui::press(on_open_file, dir / "rat.avi");
  gui::click(ui->video_time);
  gui::key(XK_End);
  for (int i = 0; i < 5; ++i) gui::key(XK_BackSpace);
  gui::type("12.3");
  gui::key(XK_Return);
  gui::click(ui->find_animal);
  EXPECT_TRUE(gui::alerts.empty());
  const Circle c = current_circle();
  int held = 0, samples = 0;
  for (double t = 0; t < 45; t += 0.1, ++samples) {
    double x, y;
    scene.where(0, t, x, y);
    held += std::hypot(x - (c.x0 + c.r), y - (c.y0 + c.r)) + scene.animals[0].body <= c.r;
  }
  EXPECT_GE(held, 0.99 * samples) << c.x0 << "," << c.y0 << "," << c.r;
  EXPECT_LT(c.r, scene.animals[0].cylinder * 1.3) << "about the animal's range, not the frame";
  EXPECT_NEAR(app->position, 12.3, 1e-9);
  EXPECT_NEAR(media->frame_time, 12.28, 0.021) << "the frame at the position is on show again";
  EXPECT_EQ(circle_set->region_count(), static_cast<int>(make_region(320, 240, c).pixels.size()));

  gui::press(on_open_file, dir / "empty.avi");
  gui::click(ui->find_animal);
  ASSERT_EQ(gui::alerts.size(), 1u);
  EXPECT_EQ(gui::alerts[0], "No animal found: no moving animal found. Place the circle by hand.");
  const Circle kept = current_circle();
  EXPECT_EQ(kept.x0, c.x0);
  EXPECT_EQ(kept.r, c.r);
  enter_dir(start_dir_);
}

TEST_F(Commands, TheCommandLineWritesTheSameBytesAsRecord) {
  TempDir cli, gui_dir;
  write_coded_video(gui_dir / "moving.avi", test_codecs()[1], 3700, 10);
  gui::set_circle(Circle{8, 4, 20});
  gui::set_thresholds(50, 3.7);
  gui::press(on_open_file, gui_dir / "moving.avi");
  ui->video_time->value(3.2);
  on_video_time(nullptr, nullptr);  // start from 3.2 s, reached as a person would
  press_record();
  // The pattern moves over the whole frame: both say the circle misses movement (exit 1).
  const int rc = std::system((std::string(KAVREL_SCORE) + " record --x0 8 --y0 4 --r 20 --movement-threshold 50 "
                              "--length-threshold 3.7 --start 3.2 --out '" + cli.path() + "' '" + gui_dir / "moving.avi' "
                              "> /dev/null 2>&1").c_str());
  ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 1) << rc;
  EXPECT_NE(read_file(gui_dir / "moving.avi_run.json").find("\"status\": \"circle misses movement: "), std::string::npos);
  for (const char* f : {"moving.avi_MI.txt", "moving.avi_II.txt", "moving.avi_run.json"}) {
    const std::string window = read_file(gui_dir / f);
    EXPECT_GT(window.size(), 200u) << f;
    EXPECT_EQ(read_file(cli / f), window) << f;
  }
  // The command its record holds records the same files again, in a folder of its own.
  {
    TempDir again;
    ASSERT_TRUE(run("cp '" + gui_dir / "moving.avi' '" + again.path() + "/'"));
    JsonValue json;
    ASSERT_TRUE(parse_json(read_file(gui_dir / "moving.avi_run.json"), json));
    const JsonValue* command = json.find("command");
    ASSERT_NE(command, nullptr);
    write_file(again / "replay.sh", command->text + "\n");
    const std::string bin = std::string(KAVREL_SCORE).substr(0, std::string(KAVREL_SCORE).rfind('/'));
    std::system(("cd '" + again.path() + "' && PATH='" + bin + "':\"$PATH\" sh replay.sh > /dev/null 2>&1").c_str());
    for (const char* f : {"moving.avi_MI.txt", "moving.avi_II.txt"})
      EXPECT_EQ(read_file(again / f), read_file(gui_dir / f)) << f << " from " << command->text;
  }
  // A tail suspension test's window, typed into Skip and Span: the bytes of --skip 0 --span 360.
  for (auto [field, text] : {std::pair{ui->skip, "0"}, {ui->span, "360"}}) {
    gui::click(field);
    gui::key(XK_End);
    for (int i = 0; i < 4; ++i) gui::key(XK_BackSpace);
    gui::type(text);
    gui::key(XK_Return);
  }
  EXPECT_EQ(ui->skip->value(), 0);
  EXPECT_EQ(ui->span->value(), 360);
  ui->video_time->value(3.2);
  on_video_time(nullptr, nullptr);  // back to where the first recording started
  EXPECT_STREQ(ui->scored_window->label(), "will score 3.2\u2013363.2 s");
  press_record();
  const int tail = std::system((std::string(KAVREL_SCORE) + " record --x0 8 --y0 4 --r 20 --movement-threshold 50 "
                                "--length-threshold 3.7 --start 3.2 --skip 0 --span 360 --out '" + cli.path() + "' '" +
                                gui_dir / "moving.avi' > /dev/null 2>&1").c_str());
  ASSERT_TRUE(WIFEXITED(tail) && WEXITSTATUS(tail) == 1) << tail;
  EXPECT_NE(read_file(gui_dir / "moving.avi_run.json").find("\"span_s\": 360"), std::string::npos);
  const std::string mi = read_file(gui_dir / "moving.avi_MI.txt");
  EXPECT_EQ(std::count(mi.begin(), mi.end(), '\n'), 3602) << "3601 samples";
  for (const char* f : {"moving.avi_MI.txt", "moving.avi_II.txt", "moving.avi_run.json"})
    EXPECT_EQ(read_file(cli / f), read_file(gui_dir / f)) << f;
  // The relative movement chosen: its own Movement Threshold, and the bytes of --measure relative.
  ui->measure->value(1);
  ui->measure->do_callback();
  EXPECT_EQ(ui->movement_threshold->value(), 0.5);
  gui::set_window(30, 60);
  ui->length_threshold->value(3.7);
  ui->video_time->value(3.2);
  on_video_time(nullptr, nullptr);
  press_record();
  const int relative = std::system((std::string(KAVREL_SCORE) + " record --measure relative --x0 8 --y0 4 --r 20 "
                                    "--length-threshold 3.7 --start 3.2 --skip 30 --span 60 --out '" + cli.path() +
                                    "' '" + gui_dir / "moving.avi' > /dev/null 2>&1").c_str());
  ASSERT_TRUE(WIFEXITED(relative) && WEXITSTATUS(relative) == 1) << relative;
  EXPECT_NE(read_file(gui_dir / "moving.avi_run.json").find("\"measure\": \"relative\""), std::string::npos);
  for (const char* f : {"moving.avi_MI.txt", "moving.avi_II.txt", "moving.avi_run.json"})
    EXPECT_EQ(read_file(cli / f), read_file(gui_dir / f)) << f;
  // Process Data by the window's measure only: Index refuses the relative file and writes nothing.
  app->choose_measure(Measure::index);
  ui->measure->do_callback();
  gui::alerts.clear();
  gui::press(on_process_data, gui_dir / "moving.avi_MI.txt");
  ASSERT_EQ(gui::alerts.size(), 1u);
  EXPECT_NE(gui::alerts[0].find("recorded with the relative movement; choose Relative"), std::string::npos)
      << gui::alerts[0];
  EXPECT_FALSE(exists(gui_dir / "ImmobilityIndex.txt"));
  app->choose_measure(Measure::relative);
  ui->measure->do_callback();
  ui->length_threshold->value(3.7);
  gui::press(on_process_data, gui_dir / "moving.avi_MI.txt");
  // The verdicts of the recording, by its own Movement Threshold (by 6 every bin would be immobile).
  const std::string verdicts = read_file(gui_dir / "ImmobilityIndex.txt"), recorded = read_file(gui_dir / "moving.avi_II.txt");
  EXPECT_EQ(verdicts.substr(verdicts.find('\n')), recorded.substr(recorded.find('\n'), verdicts.size() - verdicts.find('\n')));
  // A skip too short to scale by: nothing starts, and the window says why.
  gui::set_window(10, 60);
  ui->video_time->value(3.2);
  on_video_time(nullptr, nullptr);
  press_record();
  ASSERT_FALSE(gui::alerts.empty());
  EXPECT_EQ(gui::alerts.back(), "Recording not started: no scale: the relative movement needs at least 30 s before "
                                "the window to scale by, not 10");
  enter_dir(start_dir_);  // out of the folder before it goes
}

// A circle over the whole cylinder: the index of the animal's swimming
// before the window stays under the Movement Threshold, and Record says so
// and how to mend it; Relative records the same circle ok.
TEST_F(Commands, RecordSaysWhenTheCircleDilutesTheIndex) {
  TempDir dir;
  const SwimScene scene = make_swim_scene(320, 240, 1, 3);
  ASSERT_TRUE(write_swim_video(dir / "swim.avi", scene, 62, 10));
  const SwimAnimal& a = scene.animals[0];
  gui::set_circle(Circle{std::floor(a.cx - a.cylinder), std::floor(a.cy - a.cylinder), std::ceil(a.cylinder)});
  gui::set_window(30, 30);
  gui::press(on_open_file, dir / "swim.avi");
  gui::alerts.clear();
  press_record();
  ASSERT_EQ(gui::alerts.size(), 1u);
  EXPECT_EQ(gui::alerts[0].find("The circle dilutes the animal's movement (circle dilutes movement: the swimming "
                                "before the window reads "), 0u) << gui::alerts[0];
  EXPECT_NE(gui::alerts[0].find("against a Movement Threshold of 6): at this Movement Threshold its swimming is "
                                "judged still. Fit the circle to the animal's range, or choose Relative, and record "
                                "again."), std::string::npos) << gui::alerts[0];
  EXPECT_NE(read_file(dir / "swim.avi_run.json").find("\"status\": \"circle dilutes movement: "), std::string::npos);
  app->choose_measure(Measure::relative);
  ui->measure->do_callback();
  ui->video_time->value(0);
  on_video_time(nullptr, nullptr);
  // Before a Relative recording there is no scale: no number, and the readout says why.
  EXPECT_STREQ(ui->movement_index->label(), "Rel");
  EXPECT_STREQ(ui->movement_index->value(), "");
  ASSERT_NE(ui->movement_index->tooltip(), nullptr);
  gui::alerts.clear();
  gui::questions.clear();
  press_record();
  EXPECT_TRUE(gui::alerts.empty()) << gui::alerts[0];
  EXPECT_NE(read_file(dir / "swim.avi_run.json").find("\"status\": \"ok\""), std::string::npos);
  // Stepping after it: the relative movement of the sample there, by the recording's scale.
  ui->video_time->value(40);
  on_video_time(nullptr, nullptr);
  std::vector<MovementSample> relative;
  ASSERT_TRUE(read_movement_file(dir / "swim.avi_MI.txt", relative).ok());
  const auto at_40 = std::find_if(relative.begin(), relative.end(), [](const MovementSample& m) {
    return std::fabs(m.video_time - 40) < 1e-6;
  });
  ASSERT_NE(at_40, relative.end());
  EXPECT_STREQ(ui->movement_index->value(), format_fixed(at_40->mi, 3).c_str());
  EXPECT_EQ(ui->movement_index->tooltip(), nullptr);
  // The other measure over whole results asks first (answered yes above).
  ASSERT_EQ(gui::questions.size(), 1u);
  EXPECT_NE(gui::questions[0].find("were recorded with the movement index; this recording's are the relative "
                                   "movement"), std::string::npos) << gui::questions[0];
  // A diluted result over the whole one: the question says so before anything
  // is replaced, and Enter (Cancel) keeps the whole results.
  const std::string whole = read_file(dir / "swim.avi_MI.txt"), record = read_file(dir / "swim.avi_run.json");
  app->choose_measure(Measure::index);
  ui->measure->do_callback();
  ui->video_time->value(0);
  on_video_time(nullptr, nullptr);
  gui::answer_yes = false;
  press_record();
  ASSERT_EQ(gui::questions.size(), 2u);
  EXPECT_EQ(gui::questions[1].rfind("This recording's result is not ok (circle dilutes movement: the swimming before the "
                                    "window reads ", 0), 0u) << gui::questions[1];
  EXPECT_NE(gui::questions[1].find("Cancel keeps the earlier results."), std::string::npos) << gui::questions[1];
  EXPECT_EQ(read_file(dir / "swim.avi_MI.txt"), whole);
  EXPECT_EQ(read_file(dir / "swim.avi_run.json"), record);
  enter_dir(start_dir_);
}

TEST_F(Commands, AnHdVideoFitsTheViewAndRecordsAsTheCommandLineDoes) {
  TempDir cli, gui_dir;
  // 1920 x 1080, a new picture a second at 10 frames a second: 125.1 s, so Record takes 5 s of samples.
  ASSERT_TRUE(run("ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=1920x1080:rate=1 -t 126 -r 10 -c:v mpeg4 -q:v 10 '" +
                  gui_dir / "hd.avi'"));
  gui::press(on_open_file, gui_dir / "hd.avi");
  EXPECT_EQ(media->width, 1920);
  EXPECT_NEAR(ui->video_box->scale(), 1.0 / 3, 1e-9) << "drawn at a third, inside the 640 x 480 view";
  // A circle over the bottom-right quarter, placed by a click at its centre.
  ui->radius->value(200);
  EXPECT_GE(ui->x0->maximum(), 1920);
  // A click in the view centres the circle there, in the video's pixels.
  Fl::e_x = ui->video_box->x() + 500;
  Fl::e_y = ui->video_box->y() + 300;
  ui->video_box->handle(FL_PUSH);
  EXPECT_EQ(ui->x0->value(), 1300.0);
  EXPECT_EQ(ui->y0->value(), 700.0);
  ASSERT_GT(circle_set->region_count(), 0);
  press_record();
  ASSERT_TRUE(run(std::string(KAVREL_SCORE) + " record --x0 1300 --y0 700 --r 200 --out '" + cli.path() + "' '" +
                  gui_dir / "hd.avi' > /dev/null 2>&1; true"));
  for (const char* f : {"hd.avi_MI.txt", "hd.avi_II.txt"}) {
    const std::string window = read_file(gui_dir / f);
    EXPECT_GT(window.size(), 30u) << f;
    EXPECT_EQ(read_file(cli / f), window) << f;
  }
  enter_dir(start_dir_);
}

TEST_F(Commands, BrokenVideosAreNamedAndTheNextOneOpens) {
  TempDir broken;
  for (const BrokenVideo& b : make_broken_videos(broken)) {
    SCOPED_TRACE(b.name);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    gui::press(on_open_file, broken / b.name);
    on_step_forward(nullptr, nullptr);
    press_record();
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    if (b.expect == BrokenVideo::fails) {
      EXPECT_NE(err.find(b.name + ": "), std::string::npos) << err;
    }
    EXPECT_EQ(ui->record_toggle->value(), 0);
    gui::press(on_open_file, broken / "good.avi");
    ui->video_time->value(3.0);
    on_video_time(nullptr, nullptr);
    EXPECT_EQ(read_frame_code(media->current, media->width), 30);
  }
  enter_dir(start_dir_);
}

TEST_F(Commands, RecordWithoutTwoMinutesAheadSaysSoAndDoesNothing) {
  press_record();  // no video open
  EXPECT_EQ(app->position, 0.0);
  EXPECT_EQ(ui->record_toggle->value(), 0);
  ASSERT_EQ(gui::alerts.size(), 1u);
  EXPECT_EQ(gui::alerts[0], "Not recorded: no video is open. Open File first.");
  gui::press(on_open_file, *dir_ / "coded.avi");  // 30 s
  app->position = 4;
  app->show_position();
  EXPECT_STREQ(ui->scored_window->label(), "nothing to score from here");
  press_record();
  EXPECT_EQ(app->position, 4.0);
  EXPECT_EQ(ui->record_toggle->value(), 0);
  EXPECT_FALSE(exists(*dir_ / "coded.avi_MI.txt"));
  ASSERT_EQ(gui::alerts.size(), 2u);
  EXPECT_EQ(gui::alerts[1], "Not recorded: only 26.0 s of video after the position; Record needs more than 120 s.");
}

// From a later position of a video long enough for the whole window from
// its start, Record asks which to score; a shorter window is asked about too.
TEST_F(Commands, ALaterOrShorterWindowIsScoredOnlyWhenThePersonSaysSo) {
  TempDir other;
  ASSERT_TRUE(run("cp '" + *dir_ / "still.avi' '" + other / "still.avi'"));  // 370 s
  gui::press(on_open_file, other / "still.avi");
  app->position = 30;
  app->show_position();
  EXPECT_STREQ(ui->scored_window->label(), "will score 150.0\u2013370.0 s (short)");
  gui::which_answer = 0;
  press_record();
  ASSERT_EQ(gui::questions.size(), 1u);
  EXPECT_EQ(gui::questions[0], "The video is at 30.0 s: Record would score 150.0\u2013370.0 s of it (less than the "
                               "window). Score 120.0\u2013360.0 s, from the start of the video, instead?");
  EXPECT_FALSE(exists(other / "still.avi_MI.txt"));
  EXPECT_EQ(app->position, 30.0);
  EXPECT_EQ(ui->record_toggle->value(), 0);
  // From here: then the shorter window's own question.
  gui::which_answer = 2;
  gui::answer_yes = false;
  press_record();
  ASSERT_EQ(gui::questions.size(), 3u);
  EXPECT_EQ(gui::questions[2].rfind("Only 220.0 of 240 s can be scored (150.0 to 370.0 s", 0), 0u) << gui::questions[2];
  EXPECT_FALSE(exists(other / "still.avi_MI.txt"));
  EXPECT_EQ(app->position, 30.0);
  gui::answer_yes = true;
  press_record();
  ASSERT_TRUE(exists(other / "still.avi_MI.txt"));
  EXPECT_NE(read_file(other / "still.avi_run.json").find("\"status\": \"short"), std::string::npos);
  // From 0 s: the whole window, with no question of a shorter one.
  gui::questions.clear();
  gui::which_answer = 1;
  press_record();
  ASSERT_EQ(gui::questions.size(), 1u) << "which stretch only: the earlier result is not whole";
  EXPECT_NEAR(app->position, 360.1, 1e-9) << "recorded from 0: one step past the last sample";
  EXPECT_NE(read_file(other / "still.avi_run.json").find("\"status\": \"ok\""), std::string::npos);
  // At the start nothing is asked.
  gui::questions.clear();
  app->position = 0;
  app->show_position();
  EXPECT_STREQ(ui->scored_window->label(), "will score 120.0\u2013360.0 s");
  press_record();
  EXPECT_TRUE(gui::questions.empty()) << gui::questions[0];
  enter_dir(start_dir_);
}

// A whole click on Record handled by the loop's event check: the toggle
// goes off and its callback runs inside the running recording.
void click_record_off() {
  ui->record_toggle->value(0);
  on_record(ui->record_toggle, nullptr);
}
void close_main_window() { ui->main_window->do_callback(); }
// Stops the recording, as `stop_how` does, once it has taken a few samples
// of its window (a stop while it takes the skip writes nothing).
void (*stop_how)() = click_record_off;
void stop_once_sampled(void*) {
  if (std::atof(ui->record_time->value()) > 0.15) return stop_how();
  Fl::repeat_timeout(0.001, stop_once_sampled);
}
// Record pressed, and stopped by `how` in its window.
void record_then_stop(void (*how)()) {
  stop_how = how;
  Fl::add_timeout(0.0, stop_once_sampled);
  ui->record_toggle->value(1);
  on_record(nullptr, nullptr);
  Fl::remove_timeout(stop_once_sampled);
}

TEST_F(Commands, AClickDuringTheRecordingEndsItWithCompleteFiles) {
  gui::press(on_open_file, *dir_ / "still.avi");
  std::remove((*dir_ / "still.avi_MI.txt").c_str());
  record_then_stop(click_record_off);
  EXPECT_EQ(ui->record_toggle->value(), 0);
  const std::string mi = read_file(*dir_ / "still.avi_MI.txt");
  const auto lines = std::count(mi.begin(), mi.end(), '\n');
  EXPECT_GT(lines, 3);
  EXPECT_LT(lines, 2402);
  EXPECT_EQ(mi.substr(0, 31), "Index\tRecordTime\tVideoTime\tMI\r\n");
  const std::string ii = read_file(*dir_ / "still.avi_II.txt");
  EXPECT_EQ(ii.substr(0, 12), "Index\tIm.I\r\n");
  EXPECT_NE(ii.find("\r\nIm. Time\t"), std::string::npos);
}

TEST_F(Commands, RecordThatCannotWriteSaysSoAndRecordsNothing) {
  TempDir other;
  ASSERT_TRUE(run("cp '" + *dir_ / "still.avi' '" + other / "still.avi'"));
  ASSERT_EQ(mkdir((other / "still.avi_MI.txt").c_str(), 0755), 0);  // in the way
  gui::press(on_open_file, other / "still.avi");
  press_record();
  ASSERT_EQ(gui::alerts.size(), 1u);
  EXPECT_NE(gui::alerts[0].find("still.avi_MI.txt"), std::string::npos) << gui::alerts[0];
  EXPECT_EQ(app->position, 0.0);
  EXPECT_EQ(ui->record_toggle->value(), 0);
  EXPECT_FALSE(exists(other / "still.avi_II.txt"));
}

TEST_F(Commands, ACircleWithoutPixelsIsRefusedWithAMessage) {
  TempDir other;
  ASSERT_TRUE(run("cp '" + *dir_ / "still.avi' '" + other / "still.avi'"));
  gui::press(on_open_file, other / "still.avi");
  ui->radius->value(0);  // a circle without pixels
  on_region_change(nullptr, nullptr);
  press_record();
  ASSERT_EQ(gui::alerts.size(), 1u);
  EXPECT_EQ(gui::alerts[0].rfind("Recording not started: empty circle", 0), 0u) << gui::alerts[0];
  EXPECT_FALSE(exists(other / "still.avi_MI.txt"));
  EXPECT_EQ(ui->record_toggle->value(), 0);
}

Fl_Widget* widget_labelled(const char* label) {
  Fl_Widget* found = nullptr;
  for_each_widget(ui->main_window, [&](Fl_Widget* w) {
    if (w->label() && std::string(w->label()) == label) found = w;
  });
  return found;
}

// The trace a recording shows would lie over the main window's buttons.
void hide_trace() {
  if (trace_window()) trace_window()->hide();
  gui::settle();
}

int line_count(const std::string& path) {
  const std::string text = read_file(path);
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST_F(Commands, RecordNamesItsFilesAfterTheOpenVideoWhateverWasChosenSince) {
  TempDir videos, lists;
  ASSERT_TRUE(run("cp '" + *dir_ / "still.avi' '" + videos / "still.avi'"));
  gui::press(on_open_file, videos / "still.avi");
  gui::click(ui->record_toggle);
  hide_trace();
  // Process Data and Batch Processing choose text files in another folder.
  write_file(lists / "FileList.txt", videos / "still.avi_MI.txt\n");
  gui::press(on_process_data, videos / "still.avi_MI.txt");
  gui::press(on_batch_processing, lists / "FileList.txt");
  hide_trace();
  std::remove((videos / "still.avi_MI.txt").c_str());
  gui::click(widget_labelled("@|<"));
  gui::click(ui->record_toggle);
  hide_trace();
  EXPECT_EQ(line_count(videos / "still.avi_MI.txt"), 2402);
  for (const std::string& wrong : {videos / "still.avi_MI.txt_MI.txt", lists / "FileList.txt_MI.txt",
                                   lists / "FileList.txt_run.json", lists / "still.avi_MI.txt"})
    EXPECT_FALSE(exists(wrong)) << wrong;
  const std::string record = read_file(videos / "still.avi_run.json");
  EXPECT_NE(record.find("\"video\": \"" + videos / "still.avi\""), std::string::npos) << record;
  EXPECT_TRUE(gui::alerts.empty()) << gui::alerts[0];
  enter_dir(start_dir_);
}

TEST_F(Commands, AStoppedRecordingSaysSoAndAsksBeforeReplacingWholeResults) {
  TempDir other;
  ASSERT_TRUE(run("cp '" + *dir_ / "still.avi' '" + other / "still.avi'"));
  gui::press(on_open_file, other / "still.avi");
  gui::click(ui->record_toggle);
  hide_trace();
  const std::string whole = read_file(other / "still.avi_MI.txt"), record = read_file(other / "still.avi_run.json");
  ASSERT_EQ(line_count(other / "still.avi_MI.txt"), 2402);
  // A double click starts it and stops it at once: before its first sample
  // nothing is written and nothing asked; after one (the window is taken
  // first, and how soon the second click comes is the window system's),
  // the person is asked, and No keeps them. Either way the earlier results stay.
  gui::answer_yes = false;
  gui::press(on_to_start);
  gui::double_click(ui->record_toggle);
  EXPECT_EQ(read_file(other / "still.avi_MI.txt"), whole);
  EXPECT_EQ(read_file(other / "still.avi_run.json"), record);
  ASSERT_EQ(gui::alerts.size(), 1u);
  if (gui::questions.empty()) {
    EXPECT_EQ(gui::alerts[0].rfind("Recording stopped before its first sample: nothing was written", 0), 0u)
        << gui::alerts[0];
    EXPECT_EQ(std::string(ui->readout_source->label()).rfind("of still.avi (stopped before the first sample", 0), 0u)
        << ui->readout_source->label();
  } else {
    EXPECT_EQ(gui::questions.size(), 1u);
    EXPECT_EQ(gui::alerts[0].rfind("Recording stopped; not saved: ", 0), 0u) << gui::alerts[0];
  }
  gui::questions.clear();
  gui::alerts.clear();
  // Stopped in its window: the person keeps the earlier results.
  gui::click(widget_labelled("@|<"));
  record_then_stop(click_record_off);
  ASSERT_EQ(gui::questions.size(), 1u);
  EXPECT_EQ(gui::questions[0].rfind("Recording stopped after ", 0), 0u) << gui::questions[0];
  EXPECT_NE(gui::questions[0].find("(still.avi_MI.txt, 2401 samples)"), std::string::npos) << gui::questions[0];
  EXPECT_EQ(read_file(other / "still.avi_MI.txt"), whole);
  EXPECT_EQ(read_file(other / "still.avi_run.json"), record);
  ASSERT_EQ(gui::alerts.size(), 1u);
  EXPECT_NE(gui::alerts[0].find("the earlier results were kept"), std::string::npos) << gui::alerts[0];
  // Closing the window during Record asks the same; this time the person replaces them.
  gui::answer_yes = true;
  gui::click(widget_labelled("@|<"));
  record_then_stop(close_main_window);
  EXPECT_FALSE(ui->main_window->shown());
  EXPECT_EQ(gui::questions.size(), 2u);
  EXPECT_LT(line_count(other / "still.avi_MI.txt"), 2402);
  // A stop is called one, not a short video: in the record, the window and every summary of it.
  EXPECT_NE(read_file(other / "still.avi_run.json").find("\"status\": \"stopped: "), std::string::npos);
  ASSERT_EQ(gui::alerts.size(), 2u);
  EXPECT_EQ(gui::alerts[1].rfind("Recording stopped before its end (stopped: ", 0), 0u) << gui::alerts[1];
  for (const char* file : {"still.avi_MI.txt", "still.avi_II.txt"}) {
    shell(std::string(KAVREL_SCORE) + " summarize '" + other / file + "' > '" + other / "summary.csv' 2> /dev/null");
    const std::string summary = read_file(other / "summary.csv");
    EXPECT_NE(summary.find(",stopped: "), std::string::npos) << summary;
  }
  // A stopped recording over a stopped one replaces it without a question.
  gui::click(widget_labelled("@|<"));
  ui->main_window->show();
  record_then_stop(click_record_off);
  hide_trace();
  EXPECT_EQ(gui::questions.size(), 2u);
  EXPECT_EQ(gui::alerts.size(), 3u);
  enter_dir(start_dir_);
}

// Whole results are asked about whatever their status said, and a whole
// recording of another circle (one moved by a stray click) asks too.
TEST_F(Commands, WholeResultsAreReplacedOnlyOnAYesWhateverTheirStatusOrCircle) {
  TempDir other;
  ASSERT_TRUE(run("cp '" + *dir_ / "still.avi' '" + other / "still.avi'"));
  gui::press(on_open_file, other / "still.avi");
  gui::click(ui->record_toggle);
  hide_trace();
  std::string record = read_file(other / "still.avi_run.json");
  const std::string ok = "\"status\": \"ok\"";
  ASSERT_NE(record.find(ok), std::string::npos) << record;
  record.replace(record.find(ok), ok.size(), "\"status\": \"circle misses movement: 9% outside\"");
  write_file(other / "still.avi_run.json", record);
  const std::string whole = read_file(other / "still.avi_MI.txt");
  gui::answer_yes = false;
  gui::click(widget_labelled("@|<"));
  record_then_stop(click_record_off);
  ASSERT_EQ(gui::questions.size(), 1u);
  EXPECT_NE(gui::questions[0].find("(still.avi_MI.txt, 2401 samples)"), std::string::npos) << gui::questions[0];
  EXPECT_EQ(read_file(other / "still.avi_MI.txt"), whole);
  EXPECT_EQ(read_file(other / "still.avi_run.json"), record);

  // Another circle, recorded whole: asked, kept on a no, replaced on a yes.
  gui::set_circle(Circle{2, 2, 8});
  gui::click(widget_labelled("@|<"));
  gui::click(ui->record_toggle);
  ASSERT_EQ(gui::questions.size(), 2u);
  EXPECT_NE(gui::questions[1].find("recorded with another circle (X0 0, Y0 0, R 10; now X0 2, Y0 2, R 8)"),
            std::string::npos) << gui::questions[1];
  EXPECT_EQ(read_file(other / "still.avi_run.json"), record);
  ASSERT_FALSE(gui::alerts.empty());
  EXPECT_EQ(gui::alerts.back().rfind("Recording not saved: not saved: 2401 of 2401 samples", 0), 0u) << gui::alerts.back();
  gui::answer_yes = true;
  gui::click(widget_labelled("@|<"));
  gui::click(ui->record_toggle);
  hide_trace();
  EXPECT_EQ(gui::questions.size(), 3u);
  EXPECT_NE(read_file(other / "still.avi_run.json").find("\"circle\": {\"x0\": 2, \"y0\": 2, \"r\": 8}"),
            std::string::npos);
  enter_dir(start_dir_);
}

TEST_F(Commands, AFailedOpenShowsNoVideoAndRecordSaysNoneIsOpen) {
  gui::press(on_open_file, *dir_ / "coded.avi");
  ASSERT_FALSE(media->current.empty());
  save_settings();
  const std::string missing = dir_->path() + "/no such folder/rat.avi";
  gui::press(on_open_file, missing);
  ASSERT_EQ(gui::alerts.size(), 1u);
  EXPECT_EQ(gui::alerts[0].rfind("Not opened: " + missing, 0), 0u) << gui::alerts[0];
  EXPECT_TRUE(media->current.empty()) << "the earlier frame is gone from the view";
  EXPECT_EQ(media->width, 0);
  EXPECT_STREQ(ui->file_name->value(), "");
  EXPECT_STREQ(ui->scored_window->label(), "");
  gui::click(ui->record_toggle);
  ASSERT_EQ(gui::alerts.size(), 2u);
  EXPECT_EQ(gui::alerts[1], "Not recorded: no video is open. Open File first.");
  EXPECT_EQ(ui->record_toggle->value(), 0);
  // The folder that does not exist is not the one the choosers start in next time.
  save_settings();
  app->dir.clear();
  EXPECT_EQ(chooser_start("Sample.wmv"), dir_->path() + "/Sample.wmv");
}

// Cut short, a file whose header promises more frames is damaged, not a
// shorter video to be scored on a yes.
TEST_F(Commands, ACutAviIsDamagedNotShort) {
  TempDir other;
  const std::string whole = read_file(*dir_ / "still.avi");  // 370 s
  write_file(other / "cut.avi", whole.substr(0, whole.size() / 2));
  gui::press(on_open_file, other / "cut.avi");
  EXPECT_STREQ(ui->scored_window->label(), "will score 120.0\u2013360.0 s");
  gui::click(ui->record_toggle);
  hide_trace();
  EXPECT_TRUE(gui::questions.empty()) << gui::questions[0];
  ASSERT_EQ(gui::alerts.size(), 1u);
  EXPECT_EQ(gui::alerts[0].rfind("Recording results are not whole: damaged: frames end at ", 0), 0u) << gui::alerts[0];
  EXPECT_NE(read_file(other / "cut.avi_run.json").find("\"status\": \"damaged: frames end at "), std::string::npos);
  enter_dir(start_dir_);
}

TEST_F(Commands, AVideoBelowTenFramesASecondIsRefusedWithAMessage) {
  TempDir other;
  ASSERT_TRUE(run("ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=32x24:rate=5:duration=130 -c:v mjpeg '" +
                  other / "slow.avi'"));
  gui::press(on_open_file, other / "slow.avi");
  gui::click(ui->record_toggle);
  ASSERT_EQ(gui::alerts.size(), 1u);
  EXPECT_EQ(gui::alerts[0], "Recording not started: too few frames: 5 per second; a sample every 0.1 s needs at least 10");
  EXPECT_FALSE(exists(other / "slow.avi_MI.txt"));
  EXPECT_EQ(app->position, 0.0);
  enter_dir(start_dir_);
}

// Recording software stopped at 6:00 leaves 29.97 fps video 7 ms short of 360 s.
TEST_F(Commands, ASixMinuteVideoKeepsItsLastBinInTheWindow) {
  TempDir other;
  for (const char* rate : {"25", "30000/1001"}) {
    SCOPED_TRACE(rate);
    ASSERT_TRUE(run("ffmpeg -loglevel error -y -f lavfi -i color=c=gray:size=32x24:rate=" + std::string(rate) +
                    " -t 360 -c:v libx264 -pix_fmt yuv420p '" + other / "six.mp4'"));
    gui::press(on_open_file, other / "six.mp4");
    EXPECT_STREQ(ui->scored_window->label(), "will score 120.0\u2013360.0 s");
    gui::click(ui->record_toggle);
    hide_trace();
    EXPECT_TRUE(gui::questions.empty()) << gui::questions[0];
    EXPECT_STREQ(ui->immobility_time->value(), "240");
    EXPECT_EQ(line_count(other / "six.mp4_MI.txt"), 2402);
    EXPECT_TRUE(gui::alerts.empty()) << gui::alerts[0];
  }
  enter_dir(start_dir_);
}


// What a person could reach while the recording runs, seen from inside it.
std::vector<std::string> reachable_during_record;

TEST_F(Commands, WhileRecordingNothingButItsStopActsAndSpaceStartsNothing) {
  gui::press(on_open_file, *dir_ / "still.avi");
  reachable_during_record.clear();
  Fl::add_timeout(0.0, [](void*) {
    for (const char* label : {"Open File", "Process Data", "Batch Processing", "@>", "@|<", "@>|", "X0", "R",
                              "Video Time", "Movement Threshold", "Show Difference", "Record"})
      if (widget_labelled(label)->active()) reachable_during_record.push_back(label);
    ui->record_toggle->value(0);
  });
  press_record();
  EXPECT_EQ(reachable_during_record, std::vector<std::string>{"Record"});
  for (const char* label : {"Open File", "Process Data", "X0", "Movement Threshold", "Record"})
    EXPECT_TRUE(widget_labelled(label)->active()) << label << " again after the recording";
  for (const char* label : {"Record", "Open File", "Process Data", "Batch Processing", "@>"})
    EXPECT_FALSE(widget_labelled(label)->visible_focus()) << label << " takes no keyboard focus";
}

TEST_F(Commands, ClosingTheWindowDuringRecordEndsItWholeThenCloses) {
  TempDir other;
  ASSERT_TRUE(run("cp '" + *dir_ / "still.avi' '" + other / "still.avi'"));
  gui::press(on_open_file, other / "still.avi");
  ui->main_window->show();
  record_then_stop(close_main_window);
  EXPECT_FALSE(ui->main_window->shown());
  const std::string ii = read_file(other / "still.avi_II.txt");
  EXPECT_NE(ii.find("\r\nIm. Time\t"), std::string::npos) << "complete files";
  EXPECT_FALSE(exists(other / "still.avi_MI.txt.part"));
}

TEST_F(Commands, ProcessDataAndBatchSayWhatWasNotScoredOrSaved) {
  TempDir other;
  write_file(other / "rat_II.txt", "Index\tIm.I\r\n0\t1\r\n\r\nIm. Time\t5\r\n");
  ui->immobility_time->value("35");
  gui::press(on_process_data, other / "rat_II.txt");
  ASSERT_EQ(gui::alerts.size(), 1u);
  EXPECT_NE(gui::alerts[0].find("rat_II.txt: not a movement index file"), std::string::npos) << gui::alerts[0];
  EXPECT_STREQ(ui->immobility_time->value(), "35") << "no result shown that was not computed";
  EXPECT_FALSE(exists(other / "ImmobilityIndex.txt"));

  // Every entry not re-scored is named, with why, in the window and beside the totals.
  write_file(other / "FileList.txt", "rat_II.txt\nmissing_MI.txt\n");
  gui::press(on_batch_processing, other / "FileList.txt");
  ASSERT_EQ(gui::alerts.size(), 2u);
  EXPECT_NE(gui::alerts[1].find("2 of 2 entries not re-scored"), std::string::npos) << gui::alerts[1];
  EXPECT_NE(gui::alerts[1].find("rat_II.txt: not a movement index file"), std::string::npos) << gui::alerts[1];
  EXPECT_NE(gui::alerts[1].find("missing_MI.txt: cannot open"), std::string::npos) << gui::alerts[1];
  EXPECT_EQ(read_file(other / "Immobility_Time.txt"), "rat_II.txt\t-1\r\nmissing_MI.txt\t-1\r\n");
  const std::string statuses = read_file(other / "Immobility_Time_status.txt");
  EXPECT_EQ(statuses.rfind("Entry\tTotal\tStatus\r\nrat_II.txt\t-1\tnot a movement index file", 0), 0u) << statuses;
  EXPECT_NE(statuses.find("\r\nmissing_MI.txt\t-1\tcannot open: "), std::string::npos) << statuses;
  std::remove((other / "Immobility_Time_status.txt").c_str());
  shell(std::string(KAVREL_SCORE) + " batch '" + other / "FileList.txt' > /dev/null 2>&1");
  EXPECT_EQ(read_file(other / "Immobility_Time_status.txt"), statuses) << "the bytes kavrel-score batch writes";

  gui::press(on_batch_processing, other / "NoSuchList.txt");
  ASSERT_EQ(gui::alerts.size(), 3u);
  EXPECT_NE(gui::alerts[2].find("cannot open list"), std::string::npos) << gui::alerts[2];
}

// Scored again in the window, a result keeps its recording's window and
// status, and the readouts and the trace say which file they are of and
// what was written.
TEST_F(Commands, ProcessDataAndBatchKeepTheRecordingsWindowAndStatus) {
  TempDir other;
  const std::string whole = read_file(*dir_ / "still.avi");  // 370 s
  write_file(other / "cut.avi", whole.substr(0, whole.size() / 2));
  ASSERT_TRUE(run("cp '" + *dir_ / "still.avi' '" + other / "short.avi'"));
  ASSERT_EQ(shell(std::string(KAVREL_SCORE) + " record --span 60 --circle 0,0,10 '" + other / "short.avi' > /dev/null 2>&1"), 0);
  ASSERT_EQ(shell(std::string(KAVREL_SCORE) + " record --circle 0,0,10 '" + other / "cut.avi' > /dev/null 2>&1"), 1);
  ui->immobility_time->value("35");
  gui::press(on_process_data, other / "short.avi_MI.txt");
  EXPECT_TRUE(gui::alerts.empty()) << gui::alerts[0];
  EXPECT_STREQ(ui->immobility_time->value(), "60");
  EXPECT_STREQ(ui->readout_source->label(), "of short.avi_MI.txt");
  EXPECT_LT(shown_trace().span, 61) << "the window its recording scored";
  EXPECT_EQ(trace_note(), other / "short.avi_MI.txt re-scored into " + other / "ImmobilityIndex.txt");

  gui::press(on_process_data, other / "cut.avi_MI.txt");
  ASSERT_EQ(gui::alerts.size(), 1u);
  EXPECT_EQ(gui::alerts[0].rfind("Re-scored, but the result is not whole: " + other / "cut.avi_MI.txt: damaged: frames end at ", 0),
            0u) << gui::alerts[0];
  EXPECT_EQ(std::string(ui->readout_source->label()).rfind("of cut.avi_MI.txt (damaged: frames end at ", 0), 0u);

  write_file(other / "FileList.txt", "short.avi_MI.txt\ncut.avi_MI.txt\n");
  gui::press(on_batch_processing, other / "FileList.txt");
  ASSERT_EQ(gui::alerts.size(), 2u);
  EXPECT_NE(gui::alerts[1].find("1 of 2 entries re-scored from results that are not whole"), std::string::npos)
      << gui::alerts[1];
  EXPECT_NE(gui::alerts[1].find("\ncut.avi_MI.txt (damaged: frames end at "), std::string::npos) << gui::alerts[1];
  EXPECT_STREQ(ui->readout_source->label(), "of FileList.txt (not all whole)");
  // The bare totals' statuses beside them, the bytes kavrel-score batch writes.
  const std::string statuses = read_file(other / "Immobility_Time_status.txt");
  EXPECT_EQ(statuses.rfind("Entry\tTotal\tStatus\r\nshort.avi_MI.txt\t60\tok\r\ncut.avi_MI.txt\t", 0), 0u) << statuses;
  EXPECT_NE(statuses.find("\tdamaged: frames end at "), std::string::npos) << statuses;
  std::remove((other / "Immobility_Time_status.txt").c_str());
  shell(std::string(KAVREL_SCORE) + " batch '" + other / "FileList.txt' > /dev/null 2>&1");
  EXPECT_EQ(read_file(other / "Immobility_Time_status.txt"), statuses);
  EXPECT_NE(std::string(ui->readout_source->tooltip()).find("written to " + other / "Immobility_Time.txt"),
            std::string::npos);

  // Record empties the readouts first: a stop before the first sample shows no other run's numbers.
  gui::press(on_open_file, other / "short.avi");
  ui->immobility_time->value("35");
  ui->record_time->value("35.0");
  gui::double_click(ui->record_toggle);
  EXPECT_STRNE(ui->immobility_time->value(), "35");
  EXPECT_STRNE(ui->record_time->value(), "35.0");
  EXPECT_EQ(std::string(ui->readout_source->label()).rfind("of short.avi (", 0), 0u) << ui->readout_source->label();
  enter_dir(start_dir_);
}

// A record beside the file that cannot be read decides nothing: Process
// Data says which and why, and writes no verdicts.
TEST_F(Commands, ProcessDataRefusesARecordItCannotRead) {
  TempDir other;
  ASSERT_TRUE(run("cp '" + *dir_ / "still.avi' '" + other / "short.avi'"));
  ASSERT_EQ(shell(std::string(KAVREL_SCORE) + " record --span 60 --circle 0,0,10 '" + other / "short.avi' > /dev/null 2>&1"), 0);
  const std::string record = read_file(other / "short.avi_run.json");
  for (const auto& [text, why] : {std::pair{"{\n  \"measure\": \"future\"," + record.substr(1),
                                            std::string("a measure this build does not know ('future')")},
                                  std::pair{record.substr(0, record.size() / 2), std::string("not whole JSON")}}) {
    SCOPED_TRACE(why);
    write_file(other / "short.avi_run.json", text);
    gui::alerts.clear();
    gui::press(on_process_data, other / "short.avi_MI.txt");
    ASSERT_EQ(gui::alerts.size(), 1u);
    EXPECT_EQ(gui::alerts[0].rfind("Not re-scored: " + other / "short.avi_MI.txt: "
                                   "short.avi_run.json: unreadable record of the run: " + why, 0), 0u) << gui::alerts[0];
    EXPECT_FALSE(exists(other / "ImmobilityIndex.txt"));
  }
  enter_dir(start_dir_);
}

TEST_F(Commands, ProcessDataAndBatchUseTheWindowsThresholds) {
  gui::press(on_open_file, *dir_ / "still.avi");
  press_record();
  ui->length_threshold->value(5.0);  // only the first, 51-sample bin can be immobile
  gui::press(on_process_data, *dir_ / "still.avi_MI.txt");
  EXPECT_EQ(gui::chooser_titles.back(), "Open Movement Index File");
  EXPECT_STREQ(ui->immobility_time->value(), "5");
  EXPECT_EQ(read_file(*dir_ / "ImmobilityIndex.txt").substr(0, 21), "Index\tImI\r\n0\t1\r\n1\t0\r\n");
  gui::press(on_process_data);  // cancel
  EXPECT_STREQ(ui->immobility_time->value(), "5");

  write_file(*dir_ / "FileList.txt", "still.avi_MI.txt missing_MI.txt\n");
  ui->length_threshold->value(2.5);
  gui::press(on_batch_processing, *dir_ / "FileList.txt");
  EXPECT_EQ(gui::chooser_titles.back(), "Open List File");
  EXPECT_EQ(read_file(*dir_ / "Immobility_Time.txt"), "still.avi_MI.txt\t240\r\nmissing_MI.txt\t-1\r\n");
  EXPECT_STREQ(ui->immobility_time->value(), "240");
}

// Playback with a clock the test moves: waiting advances it at once.
std::int64_t fake_now = 0;
std::vector<std::pair<std::int64_t, double>> checks;  // (clock, position) at each event check

class Playback : public Commands {
 protected:
  void SetUp() override {
    Commands::SetUp();
    fake_now = 5000;
    checks.clear();
    saved_ = play_clock;
    play_clock = {[] { return fake_now; }, [](std::int64_t ms) { fake_now += ms; }};
    Fl::add_check(record_check);
    gui::press(on_open_file, *dir_ / "coded.avi");
  }
  void TearDown() override {
    Fl::remove_check(record_check);
    play_clock = saved_;
    Commands::TearDown();
  }
  static void record_check(void*) { checks.emplace_back(fake_now, app->position); }
  void press_play() {
    ui->play_toggle->value(1);
    on_play(nullptr, nullptr);
  }
  PlayClock saved_{};
};

TEST_F(Playback, FiveSecondsShow51Frames) {
  app->position = 12.0;
  ui->five_sec->value(1);
  press_play();
  EXPECT_EQ(checks.size(), 51u);
  EXPECT_NEAR(app->position, 17.0, 1e-9);
  EXPECT_STREQ(ui->position_text->value(), "0 : 17.0");
  EXPECT_EQ(read_frame_code(media->current, media->width), 170);
  EXPECT_EQ(ui->play_toggle->value(), 0);
}

TEST_F(Playback, PacedFramesKeepAFixedSchedule) {
  ui->real_speed->value(1);
  ui->five_sec->value(1);
  press_play();
  ASSERT_EQ(checks.size(), 51u);
  // The check before frame k+1 comes after frame k was fetched, and the
  // clock moves only while waiting: frame k came at that clock or later.
  for (std::size_t k = 1; k < checks.size(); ++k) EXPECT_GE(checks[k].first, 5000 + 100 * std::int64_t(k));
  EXPECT_LT(checks.back().first, 5000 + 100 * 51);
}

TEST_F(Playback, AtTheEndOneFrameAndBack) {
  on_to_end(nullptr, nullptr);
  press_play();
  EXPECT_EQ(checks.size(), 1u);
  EXPECT_NEAR(app->position, media->length - 0.1, 1e-9);
  EXPECT_EQ(ui->play_toggle->value(), 0);
}

TEST_F(Playback, NoVideoSpringsBackOff) {
  *media = MediaSource{};
  app->position = 0;
  press_play();
  EXPECT_EQ(app->position, 0.0);
  EXPECT_EQ(ui->play_toggle->value(), 0);
  EXPECT_TRUE(checks.empty());
}

TEST_F(Playback, ToStartDuringPlaybackContinuesFromZero) {
  app->position = 20.0;
  ui->five_sec->value(1);
  Fl::add_timeout(0.0, [](void*) { on_to_start(nullptr, nullptr); });
  press_play();
  // Counting goes on from where it was: 51 frames, the last ones from 0.
  EXPECT_LT(app->position, 5.1);
  EXPECT_EQ(read_frame_code(media->current, media->width), static_cast<int>(std::llround(app->position * 10)));
}


// The window's own messages and questions, as a hurried hand meets them:
// they open beside the pointer, never with a button under it (the second
// click of a double click lands there), and Enter or Escape keep what is.
struct DialogSeen {
  bool shown = false;
  bool button_under_pointer = true;
  bool left_open = false;  // the answer did not close it: the test closed it
  unsigned key = 0;
  const char* press = nullptr;  // a button to click instead of a key
};
DialogSeen dialog_seen;

void close_if_left_open(void*) {
  if (Fl_Window* d = Fl::modal()) {
    dialog_seen.left_open = true;
    d->hide();
  }
}

void look_at_dialog_then_answer(void*) {
  Fl_Window* d = Fl::modal();
  DialogSeen& s = dialog_seen;
  s.shown = d && d != ui->main_window;
  Fl::add_timeout(3.0, close_if_left_open);  // a test that fails must not hang
  if (!s.shown) return;
  int px = 0, py = 0;
  Fl::get_mouse(px, py);
  s.button_under_pointer = false;
  Fl_Widget* press = nullptr;
  for (int i = 0; i < d->children(); ++i) {
    Fl_Widget* c = d->child(i);
    if (!dynamic_cast<Fl_Button*>(c)) continue;
    const int x = d->x_root() + c->x(), y = d->y_root() + c->y();
    s.button_under_pointer = s.button_under_pointer || (px >= x && px < x + c->w() && py >= y && py < y + c->h());
    if (s.press && c->label() && std::string(c->label()) == s.press) press = c;
  }
  if (press) {
    gui::click(press);
    return;
  }
  gui::point_at(d, 8, 8);  // onto its text, as a person reads it before a key
  gui::key_here(s.key);
}

TEST_F(Commands, DialogsOpenBesideThePointerAndEnterOrEscapeKeep) {
  ui->main_window->show();
  for (unsigned key : {XK_Return, XK_Escape}) {
    SCOPED_TRACE(key);
    dialog_seen = DialogSeen{};
    dialog_seen.key = key;
    gui::point_at(ui->record_toggle);
    Fl::add_timeout(0.3, look_at_dialog_then_answer);
    EXPECT_FALSE(question_dialog("Replace the whole earlier results of this video and circle?", "Replace"));
    Fl::remove_timeout(close_if_left_open);
    EXPECT_TRUE(dialog_seen.shown);
    EXPECT_FALSE(dialog_seen.left_open);
    EXPECT_FALSE(dialog_seen.button_under_pointer);
    // A message opened from the Batch Processing button, at the window's bottom.
    dialog_seen = DialogSeen{};
    dialog_seen.key = key;
    gui::point_at(widget_labelled("Batch Processing"));
    Fl::add_timeout(0.3, look_at_dialog_then_answer);
    alert_dialog("Batch not saved: a message long enough to wrap over more than one line of the window it opens in");
    Fl::remove_timeout(close_if_left_open);
    EXPECT_TRUE(dialog_seen.shown);
    EXPECT_FALSE(dialog_seen.left_open);
    EXPECT_FALSE(dialog_seen.button_under_pointer);
  }
  // Only the button says yes.
  dialog_seen = DialogSeen{};
  dialog_seen.press = "Replace";
  Fl::add_timeout(0.3, look_at_dialog_then_answer);
  EXPECT_TRUE(question_dialog("Replace?", "Replace"));
  Fl::remove_timeout(close_if_left_open);
  EXPECT_FALSE(dialog_seen.left_open);
  // Two answers and Cancel: each button its own answer, Enter and Escape Cancel.
  struct Case {
    const char* press;
    unsigned key;
    int answer;
  };
  for (const Case& c : {Case{"From 0 s", 0, 1}, Case{"From here", 0, 2}, Case{nullptr, XK_Return, 0},
                        Case{nullptr, XK_Escape, 0}}) {
    SCOPED_TRACE(c.answer);
    dialog_seen = DialogSeen{};
    dialog_seen.press = c.press;
    dialog_seen.key = c.key;
    gui::point_at(ui->record_toggle);
    Fl::add_timeout(0.3, look_at_dialog_then_answer);
    EXPECT_EQ(choice_dialog("Score from the start?", "From 0 s", "From here"), c.answer);
    Fl::remove_timeout(close_if_left_open);
    EXPECT_TRUE(dialog_seen.shown);
    EXPECT_FALSE(dialog_seen.left_open);
    EXPECT_FALSE(dialog_seen.button_under_pointer);
  }
}

// A double click on a button that opens a chooser opens it once, and its
// second click chooses nothing: the proposed name is not taken unseen.
int choosers_seen = 0;
void count_then_cancel_choosers(void*) {
  std::vector<Fl_Window*> open;
  for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
    if (w->label() && std::string(w->label()).rfind("Open ", 0) == 0) open.push_back(w);
  choosers_seen = static_cast<int>(open.size());
  for (Fl_Window* w : open) w->do_callback();  // its close box: a cancel
}

TEST_F(Commands, ADoubleClickOnAChooserButtonChoosesNothing) {
  TempDir other;
  write_file(other / "FileList.txt", "missing_MI.txt\n");
  write_file(other / "MovementIndex.txt", "Index\tRecordTime\tVideoTime\tMI\r\n");
  enter_dir(other.path());
  app->dir = other.path();
  choose_file = file_chooser_dialog;
  for (const char* button : {"Batch Processing", "Process Data"}) {
    SCOPED_TRACE(button);
    choosers_seen = 0;
    Fl::add_timeout(1.0, count_then_cancel_choosers);
    gui::double_click(widget_labelled(button));
    for (int i = 0; i < 300 && Fl::has_timeout(count_then_cancel_choosers); ++i) Fl::wait(0.01);
    EXPECT_EQ(choosers_seen, 1);
    EXPECT_FALSE(exists(other / "Immobility_Time.txt"));
    EXPECT_TRUE(gui::alerts.empty()) << gui::alerts[0];
  }
  enter_dir(start_dir_);
}

// A name typed into the chooser is taken from the folder it shows, not
// from the folder Kavrel was started in; a failed Open keeps that folder.
std::string typed_name;
int chooser_looks = 0;
void type_name_then_ok(void*) {
  for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w)) {
    if (!w->label() || std::string(w->label()) != "Open File" || !w->shown()) continue;
    Fl_Widget* ok = nullptr;
    for_each_widget(w, [&](Fl_Widget* c) {
      if (Fl_File_Input* name = dynamic_cast<Fl_File_Input*>(c)) name->value(typed_name.c_str());
      if (dynamic_cast<Fl_Return_Button*>(c)) ok = c;
    });
    if (!ok) break;
    ok->do_callback();
    if (w->shown()) w->hide();  // a failing test must not hang
    return;
  }
  if (++chooser_looks < 100) Fl::repeat_timeout(0.1, type_name_then_ok);
}

TEST_F(Commands, ATypedNameIsTakenFromTheFolderTheChooserShows) {
  TempDir shown, started;
  ASSERT_TRUE(run("cp '" + *dir_ / "still.avi' '" + shown / "rat.avi'"));
  enter_dir(started.path());
  app->dir = shown.path();  // the folder of the file chosen last
  const FileChooser answered_by_the_test = choose_file;
  choose_file = file_chooser_dialog;
  typed_name = "rat.avi";
  chooser_looks = 0;
  Fl::add_timeout(0.5, type_name_then_ok);
  on_open_file(nullptr, nullptr);
  EXPECT_EQ(app->video, shown / "rat.avi");
  EXPECT_TRUE(gui::alerts.empty()) << gui::alerts[0];
  // A failed Open (a path whose folder does not exist) keeps that folder for the next one.
  choose_file = answered_by_the_test;
  gui::press(on_open_file, shown / "gone/rat.avi");
  choose_file = file_chooser_dialog;
  chooser_looks = 0;
  Fl::add_timeout(0.5, type_name_then_ok);
  on_open_file(nullptr, nullptr);
  EXPECT_EQ(app->video, shown / "rat.avi");
  enter_dir(start_dir_);
}

// A name typed key by key, as a person types it, into the chooser titled
// `title`, then Enter; false when no such chooser opened.
struct Typing {
  Typing(std::string t, std::string n) : title(std::move(t)), name(std::move(n)) {}
  std::string title, name;
  bool typed = false;
  std::string field;  // the name field as the last key left it
  int looks = 0;
};
void type_key_by_key(void* data) {
  Typing& t = *static_cast<Typing*>(data);
  for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w)) {
    if (!w->label() || std::string(w->label()) != t.title || !w->shown()) continue;
    Fl_File_Input* name = nullptr;
    for_each_widget(w, [&](Fl_Widget* c) {
      if (Fl_File_Input* f = dynamic_cast<Fl_File_Input*>(c)) name = f;
    });
    if (!name) break;
    Fl::focus(name);
    name->position(name->size(), 0);  // the proposed name selected, as the chooser shows it: typing replaces it
    const auto press = [&](int keysym, const char* text) {
      Fl::e_keysym = keysym;
      Fl::e_text = const_cast<char*>(text);
      Fl::e_length = static_cast<int>(std::strlen(text));
      Fl::e_state = 0;
      Fl::handle(FL_KEYBOARD, w);
      Fl::e_length = 0;
      Fl::e_text = const_cast<char*>("");
      Fl::handle(FL_KEYUP, w);
    };
    for (char c : t.name) {
      const char text[2] = {c, '\0'};
      press(static_cast<unsigned char>(c), text);
    }
    t.field = name->value();
    t.typed = true;
    // A scrambled name would open a message over the chooser and wait for a person: not pressed.
    const std::string end = "/" + t.name;
    if (t.field.size() >= end.size() && t.field.compare(t.field.size() - end.size(), end.size(), end) == 0)
      press(FL_Enter, "\r");
    if (w->shown()) w->hide();  // a failing test must not hang
    return;
  }
  if (++t.looks < 100) Fl::repeat_timeout(0.1, type_key_by_key, data);
}

// Every chooser takes a name typed key by key from the folder it shows,
// whatever the working directory; Save as SVG makes a file that was not there.
TEST_F(Commands, ChoosersTakeANameTypedKeyByKeyAndSaveMakesANewFile) {
  TempDir shown, started;
  ASSERT_TRUE(run("cp '" + *dir_ / "still.avi' '" + shown / "mov720.avi'"));
  enter_dir(started.path());
  app->dir = shown.path();
  const FileChooser answered_by_the_test = choose_file;
  choose_file = file_chooser_dialog;
  Typing open{"Open File", "mov720.avi"};
  Fl::add_timeout(0.3, type_key_by_key, &open);
  on_open_file(nullptr, nullptr);
  ASSERT_TRUE(open.typed);
  EXPECT_EQ(app->video, shown / "mov720.avi") << "the field read " << open.field;
  EXPECT_TRUE(gui::alerts.empty()) << gui::alerts[0];

  choose_file = answered_by_the_test;
  press_record();
  enter_dir(started.path());  // the chooser's folder is not the working directory
  choose_new_file = new_file_chooser_dialog;
  Typing save{"Save Movement Index Plot", "plot.svg"};
  Fl::add_timeout(0.3, type_key_by_key, &save);
  save_trace();
  ASSERT_TRUE(save.typed);
  EXPECT_TRUE(exists(shown / "plot.svg")) << "the field read " << save.field;
  EXPECT_NE(read_file(shown / "plot.svg").find("<svg"), std::string::npos);
  EXPECT_TRUE(gui::alerts.empty()) << gui::alerts[0];
  choose_new_file = answered_by_the_test;
  hide_trace();
  enter_dir(start_dir_);
}

}  // namespace
