// The README's screenshots, taken from the real window: run by
// docs/make_screenshots.sh (skipped unless KAVREL_SCREENSHOTS names a folder).
#include "gui_fixture.h"  // before the toolkit: X11 defines clash with the test library

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Value_Input.H>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "mark/mark_window.h"
#include "support/swim_scene.h"
#include "ui/callbacks.h"
#include "ui/trace_window.h"
#include "ui/video_box.h"

namespace {

// Lets the window draw, then grabs it from the screen as PNG.
bool grab(Fl_Window* w, const std::string& png) {
  // Shown, moved and drawn: the display has to catch up, in events, not in a sleep of a guessed length.
  for (int i = 0; i < 40 && !(w->shown() && w->visible()); ++i) Fl::wait(0.05);
  w->redraw();
  for (int i = 0; i < 10; ++i) Fl::wait(0.05);
  Fl::flush();
  const char* display = std::getenv("DISPLAY");
  return display && run("ffmpeg -loglevel error -y -f x11grab -draw_mouse 0 -video_size " + std::to_string(w->w()) + "x" +
                        std::to_string(w->h()) + " -i '" + display + "+" + std::to_string(w->x()) + "," +
                        std::to_string(w->y()) + "' -frames:v 1 '" + png + "'") &&
         exists(png);
}

class Screenshots : public GuiTest {};

TEST_F(Screenshots, AnHdVideoTheTraceOfARecordingAndHandMarking) {
  const char* out = std::getenv("KAVREL_SCREENSHOTS");
  if (!out) GTEST_SKIP() << "KAVREL_SCREENSHOTS names the folder for them";
  TempDir videos;
  ASSERT_TRUE(run("ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=1920x1080:rate=1 -t 130 -r 10 -c:v mpeg4 -q:v 5 '" +
                  videos / "camera_1080p.avi'"));
  ASSERT_TRUE(run("ffmpeg -loglevel error -y -f lavfi -i cellauto=s=320x240:r=10:rule=110 -frames:v 3700 "
                  "-filter_complex '[0]split=3[a][b][c];[a][b]freezeframes=first=1500:last=1699:replace=1500[x];"
                  "[x][c]freezeframes=first=2600:last=3699:replace=2600' -c:v mpeg4 -q:v 3 '" +
                  videos / "rat7.avi'"));
  ui->main_window->position(0, 0);
  ui->main_window->show();
  gui::press(on_open_file, videos / "camera_1080p.avi");
  ui->radius->value(200);
  Fl::e_x = ui->video_box->x() + 500;
  Fl::e_y = ui->video_box->y() + 300;
  ui->video_box->handle(FL_PUSH);
  EXPECT_TRUE(grab(ui->main_window, std::string(out) + "/hd-video.png"));

  gui::set_circle(Circle{60, 20, 100});
  ui->movement_threshold->value(5);
  gui::press(on_open_file, videos / "rat7.avi");
  ui->record_toggle->value(1);
  on_record(ui->record_toggle, nullptr);
  ASSERT_NE(trace_window(), nullptr);
  trace_window()->position(0, 0);
  EXPECT_TRUE(grab(trace_window(), std::string(out) + "/trace-window.png"));
  trace_window()->hide();

  // Hand marking: two marks done, a third being made.
  MarkOptions o;
  o.video = videos / "rat7.avi";
  MarkWindow marking(o);
  double clock = 0;
  marking.set_clock([&] { return clock; });
  marking.position(0, 0);
  marking.show();
  for (const auto& [from, to] : {std::pair{150.0, 170.0}, std::pair{260.0, 300.0}}) {
    marking.seek(from);
    marking.play(true);
    marking.press_mark();
    clock += to - from;
    marking.release_mark();
    marking.play(false);
  }
  marking.seek(318);
  marking.play(true);
  marking.press_mark();
  clock += 14;
  marking.tick();
  EXPECT_TRUE(grab(&marking, std::string(out) + "/mark-window.png"));
  marking.release_mark();
  marking.hide();
  for (const char* f : {"rat7.avi_human.csv"}) std::remove((videos / f).c_str());

  // Two animals of a cage, each circle labelled with the number its files carry.
  const SwimScene cage = make_swim_scene(640, 360, 2, 7);
  ASSERT_TRUE(write_swim_video(videos / "cage_2.avi", cage, 20, 25));
  gui::press(on_open_file, videos / "cage_2.avi");
  on_find_animal(ui->find_animal, nullptr);  // and every animal is to be recorded
  EXPECT_TRUE(grab(ui->main_window, std::string(out) + "/two-animals.png"));

  // Find Animal on the real swim test, then a frame where the mouse swims.
  const std::string swim = real_clip("swim_test_mouse_h264.mp4");
  if (!swim.empty()) {
    gui::press(on_open_file, swim);
    on_find_animal(ui->find_animal, nullptr);
    ui->video_time->value(130);
    on_video_time(ui->video_time, nullptr);
    EXPECT_TRUE(grab(ui->main_window, std::string(out) + "/find-animal.png"));
  }
  enter_dir(start_dir_);
}

}  // namespace
