// Opening a video in the window, moving through it, and what the view draws.
#include "gui_fixture.h"  // before the toolkit: X11 defines clash with the test library

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Value_Input.H>
#include <FL/fl_draw.H>

#include <array>
#include <cmath>

#include "app/settings.h"
#include "ui/callbacks.h"
#include "system/platform.h"
#include "ui/readouts.h"
#include "ui/video_box.h"

namespace {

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
  int count_colour(int x0, int y0, int r, std::array<int, 3> colour) {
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
  ASSERT_FALSE(gui::chooser_patterns.empty());
  for (const char* ext : {"wmv", "avi", "mp4", "MOV", "mkv", "mpg", "webm"})
    EXPECT_NE(gui::chooser_patterns.back().find(ext), std::string::npos) << ext << " is offered";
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
  EXPECT_EQ(media->region_offsets, make_region(media->width, media->height, Circle{12, 0, ui->radius->maximum()}).offsets);
  type_into(ui->movement_threshold, "300");
  type_into(ui->length_threshold, "1.7");
  EXPECT_EQ(ui->movement_threshold->value(), 256);
  EXPECT_DOUBLE_EQ(ui->length_threshold->value(), 1.7);
}

// What a key press on the main window does.
void press_key(int key) {
  Fl::e_keysym = key;
  Fl::handle(FL_KEYBOARD, ui->main_window);
}

TEST_F(Viewer, ArrowKeysStepOneFrameOfTheVideosOwnRate) {
  write_coded_video(*dir_ / "fast.avi", test_codecs()[1], 100, 25);
  gui::press(on_open_file, *dir_ / "fast.avi");
  Fl::focus(nullptr);
  press_key(FL_Right);
  press_key(FL_Right);
  EXPECT_DOUBLE_EQ(app->position, 0.08);
  EXPECT_EQ(read_frame_code(media->current, media->width), 2);
  press_key(FL_Left);
  EXPECT_EQ(read_frame_code(media->current, media->width), 1);
  // A field being typed in keeps its arrows.
  ui->x0->input.take_focus();
  press_key(FL_Right);
  EXPECT_EQ(read_frame_code(media->current, media->width), 1);
  Fl::focus(nullptr);
}

TEST_F(Viewer, TheCircleThresholdsAndFolderAreRememberedBetweenSessions) {
  gui::press(on_open_file, *dir_ / "coded.avi");
  gui::set_circle(Circle{12, 3, 20});
  gui::set_thresholds(7.5, 1.2);
  save_settings();
  // The next session starts from the defaults, then loads what was saved.
  gui::set_circle(Circle{});
  gui::set_thresholds(kMovementThreshold.initial, kLengthThreshold.initial);
  load_settings();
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
  EXPECT_EQ(chooser_start("Sample.wmv"), "Sample.wmv");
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

TEST_F(Viewer, ShowDifferenceGrabsAtZeroAndKeepsThePosition) {
  gui::press(on_open_file, *dir_ / "coded.avi");
  ui->video_time->value(30);
  on_video_time(nullptr, nullptr);
  ui->video_time->value(30);
  ui->show_difference->value(1);
  on_show_difference(nullptr, nullptr);
  EXPECT_EQ(position(), "0 : 29.0");
  EXPECT_EQ(frame_shown(), 0);
  on_step_forward(nullptr, nullptr);
  EXPECT_EQ(frame_shown(), 291);
}

TEST_F(Viewer, TheViewDrawsTheFrameAndACircleColouredByTheThreshold) {
  gui::set_circle(Circle{50, 40, 60});
  gui::press(on_open_file, *dir_ / "grey.avi");
  on_step_forward(nullptr, nullptr);  // the same picture again: index 0
  ASSERT_EQ(media->movement_index, 0.0);
  show();
  const std::array<int, 3> grey{128, 128, 128}, blue{0, 0, 255}, red{255, 0, 0}, black{0, 0, 0};
  EXPECT_EQ(pixel(5, 5), grey);
  EXPECT_EQ(pixel(319, 239), grey);
  EXPECT_NE(pixel(330, 100), grey) << "nothing drawn right of the frame";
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
  EXPECT_EQ(pixel(110, 40), grey);

  ui->show_difference->value(1);
  on_show_difference(nullptr, nullptr);
  show();
  EXPECT_EQ(pixel(5, 5), black);
  EXPECT_EQ(pixel(110, 100), black) << "no change inside the region either";
  ui->show_difference->value(0);
}

TEST_F(Viewer, RegionFollowsTheControlsAndStaysInsideTheFrame) {
  on_region_change(nullptr, nullptr);  // no video: an empty region, no crash
  EXPECT_EQ(media->region_count, 0);
  gui::press(on_open_file, *dir_ / "grey.avi");
  gui::set_circle(Circle{280, 200, 60});
  on_region_change(nullptr, nullptr);
  ASSERT_GT(media->region_count, 0);
  for (std::int32_t p : media->region_pixels) {
    ASSERT_GE(p % 320, 280);
    ASSERT_LT(p, 320 * 240);
  }
  ui->radius->value(0);
  on_region_change(nullptr, nullptr);
  on_step_forward(nullptr, nullptr);
  EXPECT_TRUE(std::isnan(media->movement_index));
  show();
  EXPECT_EQ(ui->movement_threshold->value() > media->movement_index, false) << "drawn red";
}

}  // namespace
