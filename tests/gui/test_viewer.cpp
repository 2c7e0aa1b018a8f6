// Opening a video in the window, moving through it, and what the view draws.
#include "gui_fixture.h"  // before the toolkit: X11 defines clash with the test library

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Value_Input.H>
#include <FL/fl_draw.H>
#include <X11/keysym.h>

#include <array>
#include <cmath>

#include "analysis/protocol.h"
#include "app/settings.h"
#include "analysis/number_format.h"
#include "scoring/sampling.h"
#include "ui/callbacks.h"
#include "system/platform.h"
#include "ui/main_ui.h"
#include "ui/readouts.h"
#include "ui/video_box.h"

namespace {

Fl_Widget* widget_labelled(const char* label) {
  Fl_Widget* found = nullptr;
  for_each_widget(ui->main_window, [&](Fl_Widget* w) {
    if (w->label() && std::string(w->label()) == label) found = w;
  });
  return found;
}

class Viewer : public GuiTest {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    write_coded_video(*dir_ / "coded.avi", test_codecs()[1], 300, 10);  // 30 s
    run("ffmpeg -loglevel error -y -f lavfi -i color=c=0x808080:size=320x240:rate=10:duration=3 -c:v rawvideo "
        "-pix_fmt bgr24 '" + *dir_ / "grey.avi'");
  }
  static void TearDownTestSuite() { delete dir_; }

  std::string position() const { return ui->position_text->value(); }
  int frame_shown() const { return read_frame_code(media->current, media->width); }

  // The window's pixel at view point (x, y).
  std::array<int, 3> pixel(int x, int y) {
    ui->main_window->make_current();
    unsigned char rgb[3];
    fl_read_image(rgb, ui->video_box->x() + x, ui->video_box->y() + y, 1, 1);
    return {rgb[0], rgb[1], rgb[2]};
  }
  void show() {
    ui->main_window->show();
    ui->main_window->wait_for_expose();  // mapped and drawn once before we draw again
    ui->video_box->redraw();
    Fl::flush();
    Fl::check();
  }
  // Counts outline pixels of each colour on the circle's square's edges' middles.
  // Pixels of `colour` near the lines through the centre of circle (x0, y0, r), in the video's pixels.
  int count_colour(int fx0, int fy0, int fr, std::array<int, 3> colour) {
    const double s = ui->video_box->scale();
    const int x0 = static_cast<int>(fx0 * s), y0 = static_cast<int>(fy0 * s), r = static_cast<int>(fr * s);
    int n = 0;
    for (int y = y0 - 2; y <= y0 + 2 * r + 2; ++y)
      for (int x = x0 - 2; x <= x0 + 2 * r + 2; ++x)
        if ((std::abs(x - (x0 + r)) <= 2 || std::abs(y - (y0 + r)) <= 2) && pixel(x, y) == colour) ++n;
    return n;
  }

  static TempDir* dir_;
};
TempDir* Viewer::dir_ = nullptr;

TEST_F(Viewer, OpenFileShowsTheFirstFrameAndThePath) {
  gui::press(on_open_file, *dir_ / "coded.avi");
  EXPECT_EQ(gui::chooser_titles.back(), "Open File");
  EXPECT_STREQ(ui->file_name->value(), (*dir_ / "coded.avi").c_str());
  EXPECT_EQ(app->name, "coded.avi");
  EXPECT_EQ(platform::current_dir(), dir_->path());
  EXPECT_EQ(position(), "0 : 0.0");
  EXPECT_EQ(frame_shown(), 0);
  gui::press(on_open_file);  // cancel: nothing changes
  EXPECT_EQ(app->name, "coded.avi");
  // The note of which file the readouts are of goes with the video it named.
  show_readout_source(*dir_ / "other.avi", "ok");
  gui::press(on_open_file, *dir_ / "coded.avi");
  EXPECT_STREQ(ui->readout_source->label(), "");
  ASSERT_FALSE(gui::chooser_patterns.empty());
  for (const char* ext : {"wmv", "avi", "mp4", "MOV", "mkv", "mpg", "webm"})
    EXPECT_NE(gui::chooser_patterns.back().find(ext), std::string::npos) << ext << " is offered";
}

// `kavrel VIDEO`, as a file manager's "Open with" starts it: the video is
// opened, a relative name from the folder the program was started in.
TEST_F(Viewer, AVideoNamedOnTheCommandLineIsOpened) {
  enter_dir(dir_->path());
  open_from_command_line("coded.avi");
  EXPECT_EQ(app->video, *dir_ / "coded.avi");
  EXPECT_STREQ(ui->file_name->value(), (*dir_ / "coded.avi").c_str());
  EXPECT_EQ(frame_shown(), 0);
  open_from_command_line("no such.avi");
  ASSERT_FALSE(gui::alerts.empty());
  EXPECT_NE(gui::alerts.back().find(*dir_ / "no such.avi"), std::string::npos) << gui::alerts.back();
  enter_dir(start_dir_);
}

TEST_F(Viewer, NavigationClampsTheirPositions) {
  // No video open: length 0.
  struct Step {
    void (*command)(Fl_Widget*, void*);
    double video_time;  // for on_video_time
    double want;
    const char* readout;
  };
  app->position = 0;
  for (const Step& s : {Step{on_step_forward, 0, 0, "0 : 0.0"}, Step{on_to_end, 0, 0, "0 : 0.0"},
                        Step{on_video_time, 5, -1, "0 : -1.0"}}) {
    ui->video_time->value(s.video_time);
    s.command(nullptr, nullptr);
    EXPECT_DOUBLE_EQ(app->position, s.want);
    EXPECT_EQ(position(), s.readout);
  }

  gui::press(on_open_file, *dir_ / "coded.avi");
  const double length = media->length;
  ASSERT_NEAR(length, 30.0, 1e-9);
  const std::vector<std::pair<Step, double>> steps = {
      {{on_to_end, 0, length - 0.1, "0 : 29.9"}, 0},
      {{on_step_forward, 0, length - 0.1, "0 : 29.9"}, 0},  // the sum reaches the end: stays
      {{on_step_back, 0, length - 0.2, "0 : 29.8"}, 0},
      {{on_video_time, 40, length - 1.0, "0 : 29.0"}, 0},    // past the end
      {{on_video_time, 3.5, 3.5, "0 : 3.5"}, 0},
      {{on_back_5_sec, 0, 0, "0 : 0.0"}, 0},                   // within the first 5 s
      {{on_step_back, 0, 0, "0 : 0.0"}, 0},
      {{on_video_time, 12.3, 12.3, "0 : 12.3"}, 0},
      {{on_back_5_sec, 0, 7.3, "0 : 7.3"}, 0},
      {{on_to_start, 0, 0, "0 : 0.0"}, 0},
  };
  for (const auto& [s, unused] : steps) {
    ui->video_time->value(s.video_time);
    s.command(nullptr, nullptr);
    EXPECT_NEAR(app->position, s.want, 1e-9) << s.readout;
    EXPECT_EQ(position(), s.readout);
    EXPECT_NEAR(ui->video_time->value(), s.want, 1e-9);
    EXPECT_EQ(frame_shown(), static_cast<int>(std::llround(s.want * 1e7) / 1000000));
  }
}

// What typing a number and pressing Enter does to the field.
void type_into(Fl_Value_Input* field, const char* text) {
  field->input.value(text);
  field->input.do_callback();
}

// Keys as a person types them into a field of the main window, through
// the window's own key handling.
void type_keys(Fl_Value_Input* field, const std::string& keys) {
  Fl::focus(&field->input);
  field->input.position(field->input.size(), 0);  // all selected: typing replaces it
  for (char c : keys) {
    const char text[2] = {c, '\0'};
    Fl::e_keysym = static_cast<unsigned char>(c);
    Fl::e_text = const_cast<char*>(text);
    Fl::e_length = 1;
    Fl::e_state = 0;
    Fl::handle(FL_KEYBOARD, ui->main_window);
  }
  // Enter ends the typing, as a person's does.
  Fl::e_keysym = FL_Enter;
  Fl::e_text = const_cast<char*>("\r");
  Fl::handle(FL_KEYBOARD, ui->main_window);
  Fl::e_length = 0;
}

// Video Time reads minutes:seconds as a clock shows them, and refuses what
// it cannot read; a number typed below a field's range shows the range's end.
TEST_F(Viewer, TypedTimesAndNumbersReadAsAPersonMeansThem) {
  write_coded_video(*dir_ / "long.avi", test_codecs()[2], 1000, 10);
  gui::press(on_open_file, *dir_ / "long.avi");
  for (const auto& [typed, at] : {std::pair{"1:30", 90.0}, {"75.5", 75.5}, {"0:05.5", 5.5}, {"1:", 60.0}}) {
    type_keys(ui->video_time, typed);
    EXPECT_DOUBLE_EQ(app->position, at) << typed;
  }
  type_keys(ui->video_time, ":30");  // not a clock's time: refused, the position stays
  EXPECT_DOUBLE_EQ(app->position, 60.0);
  type_keys(ui->video_time, "1:75");  // "1:7" is a time on the way; 75 seconds are none
  EXPECT_DOUBLE_EQ(app->position, 67.0);
  type_keys(ui->x0, "-50");
  EXPECT_EQ(ui->x0->value(), 0);
  EXPECT_STREQ(ui->x0->input.value(), "0");
}

TEST_F(Viewer, NumbersCanBeTypedAndAreKeptInTheirRange) {
  gui::press(on_open_file, *dir_ / "coded.avi");
  type_into(ui->video_time, "2.5");
  EXPECT_DOUBLE_EQ(app->position, 2.5);
  EXPECT_EQ(read_frame_code(media->current, media->width), 25);
  type_into(ui->x0, "12");
  type_into(ui->y0, "-7");  // below the range: its low end
  type_into(ui->radius, "5000");
  EXPECT_EQ(ui->x0->value(), 12);
  EXPECT_EQ(ui->y0->value(), 0);
  EXPECT_EQ(ui->radius->value(), ui->radius->maximum());
  EXPECT_EQ(circle_set->region_offsets, make_region(media->width, media->height, Circle{12, 0, ui->radius->maximum()}).offsets);
  type_into(ui->movement_threshold, "300");
  type_into(ui->length_threshold, "1.7");
  EXPECT_EQ(ui->movement_threshold->value(), 256);
  EXPECT_DOUBLE_EQ(ui->length_threshold->value(), 1.7);
  // The relative movement's threshold is a share of the animal's swimming: its own range.
  app->choose_measure(Measure::relative);
  on_measure_change(nullptr, nullptr);
  type_into(ui->movement_threshold, "3");
  EXPECT_EQ(ui->movement_threshold->value(), 2);
  app->choose_measure(Measure::index);
  on_measure_change(nullptr, nullptr);
  type_into(ui->movement_threshold, "30");
  EXPECT_EQ(ui->movement_threshold->value(), 30);
}

// Left and Right step one frame of the video's own rate whatever has the
// focus, except a field being typed in; only clicks and keys, as a person's.
// (ctest runs this under a window manager too, which gives a field the focus.)
TEST_F(Viewer, ArrowKeysStepWhateverHasTheFocusButAFieldBeingTypedIn) {
  write_coded_video(*dir_ / "fast.avi", test_codecs()[1], 100, 25);
  gui::press(on_open_file, *dir_ / "fast.avi");
  gui::key(XK_Right);
  gui::key(XK_Right);
  EXPECT_DOUBLE_EQ(app->position, 0.08);
  EXPECT_EQ(frame_shown(), 2);
  EXPECT_STREQ(ui->video_time->input.value(), "0.08") << "Video Time shows what a frame step moved";
  gui::key(XK_Left);
  EXPECT_EQ(frame_shown(), 1);
  EXPECT_STREQ(ui->video_time->input.value(), "0.04");
  // Clicked into, a field keeps its arrows for its text.
  gui::click(ui->x0);
  gui::key(XK_Right);
  EXPECT_EQ(frame_shown(), 1);
  // A click elsewhere leaves the field the focus but ends the typing: a
  // button, a blank part of the window, a check box.
  struct Elsewhere {
    const char* what;
    Fl_Widget* widget;
    int dx, dy;
  };
  const Elsewhere elsewhere[] = {{"a button", ui->boundary_toggle, -1, -1},
                                 {"a blank area", ui->main_window, 906, 500},
                                 {"a check box", ui->five_sec, -1, -1}};
  int frame = 1;
  for (const Elsewhere& e : elsewhere) {
    SCOPED_TRACE(e.what);
    gui::click(ui->y0);
    gui::click(e.widget, e.dx, e.dy);
    gui::key(XK_Right);
    EXPECT_EQ(frame_shown(), ++frame);
  }
  EXPECT_EQ(ui->boundary_toggle->value(), 0);
  gui::click(ui->boundary_toggle);
  gui::click(ui->five_sec);
  // Tab and Enter take the typed value and end the typing too.
  for (unsigned ends : {XK_Tab, XK_Return}) {
    gui::click(ui->radius);
    gui::key(ends);
    gui::key(XK_Right);
    EXPECT_EQ(frame_shown(), ++frame);
  }
  // Typing into the field that kept the focus gives it its arrows back.
  gui::click(ui->x0);
  gui::click(ui->boundary_toggle);
  gui::key(XK_End);
  gui::key(XK_BackSpace);
  gui::key(XK_Left);
  EXPECT_EQ(frame_shown(), frame);
  gui::key(XK_Return);
  gui::click(ui->boundary_toggle);
  EXPECT_EQ(ui->boundary_toggle->value(), 1);
  EXPECT_EQ(ui->five_sec->value(), 0);
}

TEST_F(Viewer, TheScoredWindowIsShownAndFollowsThePosition) {
  TempDir other;
  ASSERT_TRUE(run("ffmpeg -loglevel error -y -f lavfi -i color=c=gray:size=32x24:rate=10:duration=400 -c:v mjpeg '" +
                  other / "long.avi' && ffmpeg -loglevel error -y -f lavfi -i "
                  "color=c=gray:size=32x24:rate=10:duration=200 -c:v mjpeg '" + other / "short.avi'"));
  EXPECT_STREQ(ui->scored_window->label(), "") << "no video, nothing to score";
  gui::press(on_open_file, other / "long.avi");
  EXPECT_STREQ(ui->scored_window->label(), "will score 120.0\u2013360.0 s");
  gui::press(on_open_file, other / "short.avi");
  EXPECT_STREQ(ui->scored_window->label(), "will score 120.0\u2013200.0 s (short)") << "this video's, right after opening";
  gui::click(ui->video_time);
  gui::key(XK_End);
  for (int i = 0; i < 5; ++i) gui::key(XK_BackSpace);
  gui::type("90");
  gui::key(XK_Return);
  EXPECT_EQ(app->position, 90.0);
  EXPECT_STREQ(ui->scored_window->label(), "nothing to score from here");
  gui::click(widget_labelled("@|<"));
  EXPECT_STREQ(ui->scored_window->label(), "will score 120.0\u2013200.0 s (short)");
  // Seen, not hidden in a tooltip: inside the window, and its text fits.
  EXPECT_TRUE(ui->scored_window->visible_r());
  int w = 0, h = 0;
  ui->scored_window->measure_label(w, h);
  EXPECT_LE(w, ui->scored_window->w());
  enter_dir(start_dir_);
}

TEST_F(Viewer, ACircleOutsideTheFrameIsSaidAtOnce) {
  gui::set_circle(Circle{0, 0, 10});
  gui::press(on_open_file, *dir_ / "coded.avi");  // 64 x 48, drawn ten times as large
  EXPECT_STREQ(ui->circle_note->label(), "");
  // Typed past the frame's edge.
  gui::click(ui->x0);
  gui::key(XK_End);
  for (int i = 0; i < 3; ++i) gui::key(XK_BackSpace);
  gui::type("70");
  gui::key(XK_Return);
  EXPECT_STREQ(ui->circle_note->label(), "outside the frame");
  // A click on the frame brings it back, in the video's pixels.
  gui::click(ui->video_box, 300, 200);
  EXPECT_EQ(ui->x0->value(), 20);
  EXPECT_EQ(ui->y0->value(), 10);
  EXPECT_STREQ(ui->circle_note->label(), "");
  // Carried over from a larger video.
  gui::set_circle(Circle{500, 300, 20});
  gui::press(on_open_file, *dir_ / "coded.avi");
  EXPECT_STREQ(ui->circle_note->label(), "outside the frame");
  EXPECT_TRUE(ui->circle_note->visible_r());
}

TEST_F(Viewer, TheCircleThresholdsAndFolderAreRememberedBetweenSessions) {
  gui::press(on_open_file, *dir_ / "coded.avi");
  gui::set_circle(Circle{12, 3, 20});
  gui::set_thresholds(7.5, 1.2);
  gui::set_window(0, 360);
  save_settings();
  // The next session starts from the defaults, then loads what was saved.
  gui::set_circle(Circle{});
  gui::set_thresholds(kMovementThreshold.initial, kLengthThreshold.initial);
  gui::set_window(kSkipSetting.initial, kSpanSetting.initial);
  load_settings();
  EXPECT_EQ(ui->skip->value(), 0);
  EXPECT_EQ(ui->span->value(), 360);
  EXPECT_EQ(app->scoring_protocol().skip, 0) << "and Record scores by them";
  EXPECT_EQ(app->scoring_protocol().span, 360);
  EXPECT_EQ(ui->x0->value(), 12);
  EXPECT_EQ(ui->y0->value(), 3);
  EXPECT_EQ(ui->radius->value(), 20);
  EXPECT_DOUBLE_EQ(ui->movement_threshold->value(), 7.5);
  EXPECT_DOUBLE_EQ(ui->length_threshold->value(), 1.2);
  // Before any file is chosen in a session the choosers start in the last folder, proposing the usual names.
  const std::string dir = app->dir;
  app->dir.clear();
  EXPECT_EQ(chooser_start("Sample.wmv"), dir_->path() + "/Sample.wmv");
  app->dir = dir;
  EXPECT_EQ(chooser_start("Sample.wmv"), dir + "/Sample.wmv") << "then in the folder of the file chosen last";
  // The measure comes back with its own Movement Threshold, shown to its decimals.
  app->choose_measure(Measure::relative);
  ui->movement_threshold->value(0.45);
  save_settings();
  app->choose_measure(Measure::index);
  show_measure();
  gui::set_thresholds(kMovementThreshold.initial, kLengthThreshold.initial);
  load_settings();
  EXPECT_EQ(app->scoring_protocol().measure, Measure::relative);
  EXPECT_DOUBLE_EQ(ui->movement_threshold->value(), 0.45);
  EXPECT_DOUBLE_EQ(ui->movement_threshold->step(), 0.01) << "0.45 shown as 0.45, not 0.5";
  // Each measure keeps its own: Index -> Relative -> Index brings a calibrated 3.0 back, in this
  // session and the next.
  app->choose_measure(Measure::index);
  on_measure_change(nullptr, nullptr);
  EXPECT_DOUBLE_EQ(ui->movement_threshold->value(), 7.5) << "the index's, as remembered";
  type_into(ui->movement_threshold, "3");
  for (const auto& [m, expected] : {std::pair{Measure::relative, 0.45}, {Measure::index, 3.0}, {Measure::relative, 0.45}}) {
    app->choose_measure(m);
    on_measure_change(nullptr, nullptr);
    EXPECT_DOUBLE_EQ(ui->movement_threshold->value(), expected) << measure_name(m);
  }
  save_settings();
  app->kept_thresholds.clear();
  app->choose_measure(Measure::index);
  gui::set_thresholds(kMovementThreshold.initial, kLengthThreshold.initial);
  load_settings();
  EXPECT_DOUBLE_EQ(ui->movement_threshold->value(), 0.45);
  app->choose_measure(Measure::index);
  on_measure_change(nullptr, nullptr);
  EXPECT_DOUBLE_EQ(ui->movement_threshold->value(), 3.0);
}

// A circle set on an HD frame comes back whole in the next session, though
// the window starts with the 640 x 480 view's limits, and fits an HD video again.
TEST_F(Viewer, ACircleRememberedFromAnHdVideoComesBackWhole) {
  TempDir other;
  ASSERT_TRUE(run("ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=1920x1080:rate=10 -frames:v 3 -c:v mpeg4 '" +
                  other / "hd.avi'"));
  gui::press(on_open_file, other / "hd.avi");
  gui::set_circle(Circle{1239, 700, 200});
  save_settings();
  // The next session: the start-up limits, then what was saved.
  for (Fl_Value_Input* f : {ui->x0, ui->y0, ui->radius}) f->maximum(640);
  gui::set_circle(Circle{});
  load_settings();
  EXPECT_EQ(ui->x0->value(), 1239);
  EXPECT_EQ(ui->y0->value(), 700);
  EXPECT_EQ(ui->radius->value(), 200);
  save_settings();  // a session that opened no video keeps it too
  gui::set_circle(Circle{});
  load_settings();
  EXPECT_EQ(ui->x0->value(), 1239);
  gui::press(on_open_file, *dir_ / "coded.avi");
  EXPECT_STREQ(ui->circle_note->label(), "outside the frame");
  gui::press(on_open_file, other / "hd.avi");
  EXPECT_EQ(ui->x0->value(), 1239);
  EXPECT_GT(circle_set->region_count(), 100000);
  EXPECT_STREQ(ui->circle_note->label(), "");
  enter_dir(start_dir_);
}

TEST_F(Viewer, TheWindowGrowsTheViewWithItAndNumbersStayInTheVideosPixels) {
  TempDir other;
  ASSERT_TRUE(run("ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=1920x1080:rate=10 -frames:v 3 -c:v mpeg4 '" +
                  other / "hd.avi'"));
  gui::press(on_open_file, other / "hd.avi");
  show();
  EXPECT_NEAR(ui->video_box->scale(), 1.0 / 3, 1e-9);
  const int record_x = ui->record_toggle->x(), record_y = ui->record_toggle->y();
  const int name_x = ui->file_name->x(), name_y = ui->file_name->y(), name_w = ui->file_name->w();

  // 320 x 170 more: a 960 x 650 view shows the frame at half its size.
  ui->main_window->resize(ui->main_window->x(), ui->main_window->y(), 912 + 320, 530 + 170);
  show();
  EXPECT_EQ(ui->video_box->w(), 960);
  EXPECT_EQ(ui->video_box->h(), 650);
  EXPECT_DOUBLE_EQ(ui->video_box->scale(), 0.5);
  // The controls keep their size and move with the right edge; the name runs along the bottom.
  EXPECT_EQ(ui->record_toggle->x(), record_x + 320);
  EXPECT_EQ(ui->record_toggle->y(), record_y);
  EXPECT_EQ(ui->record_toggle->w(), 64);
  EXPECT_EQ(ui->movement_index->y() + ui->movement_index->h(), 485);
  EXPECT_EQ(ui->file_name->x(), name_x);
  EXPECT_EQ(ui->file_name->y(), name_y + 170);
  EXPECT_EQ(ui->file_name->w(), name_w + 320);
  // What is drawn far right and low in the view is the frame's pixel there.
  const std::uint8_t* px = media->current.data() + (std::size_t{1000} * 1920 + 1800) * 3;
  EXPECT_EQ(pixel(900, 500), (std::array<int, 3>{px[0], px[1], px[2]}));
  // A click centres the circle in the video's pixels.
  ui->radius->value(100);
  Fl::e_x = ui->video_box->x() + 400;
  Fl::e_y = ui->video_box->y() + 200;
  ui->video_box->handle(FL_PUSH);
  EXPECT_EQ(ui->x0->value(), 700.0);
  EXPECT_EQ(ui->y0->value(), 300.0);

  // Back to the smallest size: everything where it started.
  ui->main_window->resize(ui->main_window->x(), ui->main_window->y(), 912, 530);
  EXPECT_EQ(ui->video_box->w(), 640);
  EXPECT_EQ(ui->record_toggle->x(), record_x);
  EXPECT_EQ(ui->file_name->y(), name_y);
  ui->main_window->hide();
  enter_dir(start_dir_);
}

TEST_F(Viewer, ReadoutsRoundOnceThenSplit) {
  app->position = 75.3;
  app->show_position();
  EXPECT_EQ(position(), "1 : 15.3");
  double p = 0;
  for (int i = 0; i < 1200; ++i) p = p + 0.1;
  app->position = p;
  app->show_position();
  EXPECT_EQ(position(), "2 : 0.0") << "119.99999999999 s, never 1 : 60.0";
  EXPECT_EQ(app->minutes, 2);
  app->position = 59.96;
  app->show_position();
  EXPECT_EQ(position(), "1 : 0.0");
  show_record_time(125.0);
  EXPECT_STREQ(ui->record_time->value(), "125.0");
  EXPECT_STREQ(ui->record_clock->value(), "2 : 5.0");
  show_immobility_time(35);
  EXPECT_STREQ(ui->immobility_time->value(), "35");
  // The longest clock a recording or the Video Time control reaches fits its field whole.
  for (Fl_Output* clock : {ui->position_text, ui->record_clock}) {
    fl_font(clock->textfont(), clock->textsize());
    const int room = clock->w() - Fl::box_dw(clock->box()) - 6;  // the field's own margins
    EXPECT_LE(fl_width("16 : 40.0"), room) << "text size " << clock->textsize();
  }
}

// The difference view and the circle's colour are those of a sample taken
// at the position: its frame against the one a step before.
TEST_F(Viewer, ShowDifferenceComparesThePositionWithAStepBefore) {
  gui::set_circle(Circle{0, 0, 32});
  gui::press(on_open_file, *dir_ / "coded.avi");
  gui::click(ui->video_time);
  gui::key(XK_End);
  for (int i = 0; i < 5; ++i) gui::key(XK_BackSpace);
  gui::type("20.1");
  gui::key(XK_Return);
  EXPECT_EQ(position(), "0 : 20.1");
  gui::click(ui->show_difference);
  EXPECT_EQ(ui->show_difference->value(), 1);
  EXPECT_EQ(frame_shown(), 201);
  EXPECT_EQ(read_frame_code(media->previous, media->width), 200);
  // The difference image is the two frames' own.
  const int i = (10 * media->width + 10) * 3;
  EXPECT_EQ(circle_set->difference[i], std::abs(media->current[i] - media->previous[i]));
  EXPECT_GT(circle_set->movement_index(), 0);
  gui::click(ui->show_difference);
  EXPECT_EQ(ui->show_difference->value(), 0);
  EXPECT_EQ(position(), "0 : 20.1");
  EXPECT_EQ(frame_shown(), 201);
  EXPECT_EQ(read_frame_code(media->previous, media->width), 200);
  gui::click(widget_labelled("@|>"));
  EXPECT_EQ(frame_shown(), 202);
  EXPECT_EQ(read_frame_code(media->previous, media->width), 201);
  // Jumped to with the difference on, the view still compares with a step before.
  gui::click(ui->show_difference);
  gui::click(widget_labelled("@|< 5 sec"));
  EXPECT_EQ(frame_shown(), 152);
  EXPECT_EQ(read_frame_code(media->previous, media->width), 151);
  gui::click(ui->show_difference);
}

// The movement index beside the view is a sample's at the position: the
// frame there against the one a step before, however the position was
// reached, and for the circle as it is now.
TEST_F(Viewer, TheMovementIndexShownIsTheSamplesAtThePosition) {
  const std::string video = *dir_ / "coded.avi";
  const auto sample = [&](const Circle& circle, double t) {
    MediaSource m;
    CircleSet s;
    open_with_circles(m, s, video.c_str(), {circle});
    grab_frame(m, s, std::max(0.0, t - 0.1));
    grab_frame(m, s, t);
    return format_fixed(s.movement_index(), 2);
  };
  const auto shown = [] { return std::string(ui->movement_index->value()); };
  // As a person types a number: click, clear, the keys, Enter.
  const auto retype = [](Fl_Widget* field, const std::string& text) {
    gui::click(field);
    gui::key(XK_End);
    for (int i = 0; i < 5; ++i) gui::key(XK_BackSpace);
    gui::type(text);
    gui::key(XK_Return);
  };
  gui::set_circle(Circle{0, 0, 32});
  gui::press(on_open_file, video);
  EXPECT_EQ(shown(), "0.00");
  retype(ui->video_time, "20.1");
  EXPECT_EQ(shown(), sample(Circle{0, 0, 32}, 20.1)) << "jumped to: against 20.0 s, not the frame shown before";
  EXPECT_NE(sample(Circle{0, 0, 32}, 20.1), "0.00");
  gui::click(widget_labelled("@|>"));
  EXPECT_EQ(shown(), sample(Circle{0, 0, 32}, 20.2));
  gui::click(widget_labelled("@|< 5 sec"));
  EXPECT_EQ(shown(), sample(Circle{0, 0, 32}, 15.2));
  retype(ui->radius, "12");
  EXPECT_EQ(shown(), sample(Circle{0, 0, 12}, 15.2)) << "the circle moved: measured again";
  // Played five seconds: the last frame shown against the one before it.
  gui::click(ui->five_sec);
  gui::click(ui->play_toggle);
  ASSERT_EQ(ui->play_toggle->value(), 0) << "five seconds played within the click";
  EXPECT_NEAR(app->position, 20.2, 1e-9);
  EXPECT_EQ(shown(), sample(Circle{0, 0, 12}, 20.2));
  gui::click(ui->five_sec);
}

TEST_F(Viewer, TheViewDrawsTheFrameAndACircleColouredByTheThreshold) {
  gui::set_circle(Circle{50, 40, 60});
  gui::press(on_open_file, *dir_ / "grey.avi");
  on_step_forward(nullptr, nullptr);  // the same picture again: index 0
  ASSERT_EQ(circle_set->movement_index(), 0.0);
  show();
  const std::array<int, 3> grey{128, 128, 128}, blue{0, 0, 255}, red{255, 0, 0}, black{0, 0, 0};
  // 320 x 240 is drawn twice as large, to the view's edges.
  EXPECT_DOUBLE_EQ(ui->video_box->scale(), 2.0);
  EXPECT_EQ(pixel(5, 5), grey);
  EXPECT_EQ(pixel(636, 476), grey);  // inside the border drawn around the view
  EXPECT_GT(count_colour(50, 40, 60, blue), 8);
  EXPECT_EQ(count_colour(50, 40, 60, red), 0);

  ui->movement_threshold->value(0);  // the index is not below it: moving
  show();
  EXPECT_GT(count_colour(50, 40, 60, red), 8);
  EXPECT_EQ(count_colour(50, 40, 60, blue), 0);

  ui->boundary_toggle->value(0);
  on_draw_boundary(nullptr, nullptr);
  show();
  EXPECT_EQ(count_colour(50, 40, 60, red), 0);
  EXPECT_EQ(pixel(220, 80), grey);

  ui->show_difference->value(1);
  on_show_difference(nullptr, nullptr);
  show();
  EXPECT_EQ(pixel(5, 5), black);
  EXPECT_EQ(pixel(220, 200), black) << "no change inside the region either";
  ui->show_difference->value(0);
}

TEST_F(Viewer, RegionFollowsTheControlsAndStaysInsideTheFrame) {
  on_region_change(nullptr, nullptr);  // no video: an empty region, no crash
  EXPECT_EQ(circle_set->region_count(), 0);
  gui::press(on_open_file, *dir_ / "grey.avi");
  gui::set_circle(Circle{280, 200, 60});
  on_region_change(nullptr, nullptr);
  ASSERT_GT(circle_set->region_count(), 0);
  for (std::int32_t p : circle_set->region_pixels) {
    ASSERT_GE(p % 320, 280);
    ASSERT_LT(p, 320 * 240);
  }
  ui->radius->value(0);
  on_region_change(nullptr, nullptr);
  on_step_forward(nullptr, nullptr);
  EXPECT_TRUE(std::isnan(circle_set->movement_index()));
  show();
  EXPECT_EQ(ui->movement_threshold->value() > circle_set->movement_index(), false) << "drawn red";
}

}  // namespace
