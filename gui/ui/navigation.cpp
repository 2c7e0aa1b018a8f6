// Opening a video and moving the position through it.
#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input_.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Value_Input.H>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/app_state.h"
#include "app/globals.h"
#include "app/settings.h"
#include "mark/open_mark.h"
#include "analysis/circle_set.h"
#include "media/media_source.h"
#include "scoring/sampling.h"
#include "analysis/number_format.h"
#include "scoring/result_names.h"
#include "scoring/run_record.h"
#include "system/paths.h"
#include "system/platform.h"
#include "ui/callbacks.h"
#include "ui/chooser.h"
#include "ui/main_ui.h"
#include "ui/readouts.h"
#include "ui/region_control.h"
#include "ui/video_box.h"

namespace {
// The frame at the position after the one a step before: the difference
// image, the movement index and the circle's colour are then those of a
// sample taken there, not of whatever was fetched last.
// A measure scaled by the animal's swimming before the window needs it for
// a sample's number, and Record takes it: the scale the record of this
// video and circle keeps serves while stepping and playing (none: no number).
double known_scale() {
  if (!describe(app->measure()).scaled_by_swimming || app->video.empty() || circle_set->circles.size() != 1) return 0;
  const std::vector<Circle> all = circles_to_record();
  const std::size_t k = static_cast<std::size_t>(std::find(all.begin(), all.end(), current_circle()) - all.begin());
  RunRecord r;
  const std::string base = result_base(folder_of(app->video), file_name_of(app->video), k, all.size());
  if (!read_run_record(run_record_name(base), r).ok()) return 0;
  return r.protocol.measure == app->measure() && r.circle == current_circle() ? r.scale : 0;
}

void grab_with_step_before(double position) {
  if (!circle_set->circles.empty()) measure_by(circle_set->circles[0], app->measure(), known_scale());
  grab_frame(*media, *circle_set, std::max(0.0, position - app->step));
  grab_frame(*media, *circle_set, position);
}

}  // namespace

void AppState::open_video(const char* chosen) {
  if (!chosen) return;
  set_file_path(*this, chosen);
  position = 0;
  media_open(*media, name.c_str());
  video.clear();
  animals.clear();  // another video holds its own animals
  more_circles.clear();
  // Nothing of the earlier video may stay on show under this name, nor be recorded.
  if (media->status < 0) media_close(*media);
  make_circle_set(*circle_set, media->width, media->height, current_circle(), media->whole_frame);
  // Video Time tells a step of one frame: tenths at 10 fps, hundredths at 25, thousandths above 100.
  int digits = 1;
  for (double rate = media->frame_rate; rate > 10.0 + 1e-6 && digits < 3; rate /= 10) ++digits;
  ui->video_time->precision(digits);
  if (media->status < 0) {
    ui->file_name->value("");
  } else {
    video = in_folder(platform::current_dir(), name);  // stays right when a later choice moves the working directory
    grab_with_step_before(0.0);
    ui->file_name->value(path.c_str());
  }
  show_position();
  show_movement_index();
  // Nothing of the last video's recording stays on show, nor the note of which file it was.
  clear_readouts();
  // The circle may lie anywhere in this video's frame.
  if (media->width > 0 && media->height > 0) {
    ui->x0->maximum(media->width);
    ui->y0->maximum(media->height);
    ui->radius->maximum(std::max(media->width, media->height) / 2);
  }
  show_circle_note();
  if (media->status < 0) complain("Not opened: " + path + ": " + media->failure.message());
  else offer_recorded_circles();
}

void offer_recorded_circles() {
  // The records beside the video's results: one circle's, or each of several circles'.
  std::vector<Circle> recorded;
  RunRecord r;
  if (read_run_record(run_record_name(app->name), r).ok()) {
    recorded.push_back(r.circle);
  } else {
    for (std::size_t k = 0;; ++k) {
      RunRecord each;
      if (!read_run_record(run_record_name(result_base("", app->name, k, 2)), each).ok()) break;
      recorded.push_back(each.circle);
    }
  }
  if (recorded.empty() || recorded == circles_to_record()) return;
  const auto text = [](const Circle& c) {
    return "X0 " + format_double(c.x0) + ", Y0 " + format_double(c.y0) + ", R " + format_double(c.r);
  };
  std::string circles;
  for (const Circle& c : recorded) circles += (circles.empty() ? "" : "; ") + text(c);
  const std::string question =
      app->name + " has results recorded with " +
      (recorded.size() == 1 ? "the circle " : std::to_string(recorded.size()) + " circles: ") + circles +
      ". The window's is " + text(current_circle()) + ". Use the recorded " +
      (recorded.size() == 1 ? "circle" : "circles") + "? Cancel keeps the window's.";
  if (!ask(question.c_str(), recorded.size() == 1 ? "Use it" : "Use them")) return;
  app->animals = recorded.size() > 1 ? recorded : std::vector<Circle>{};
  put_circle(recorded[0]);
  if (recorded.size() > 1) set_more_circles();
  ui->video_box->redraw();
}

void on_open_file(Fl_Widget*, void*) {
  // One filter for every common camera and editing format, in either case.
  static const char* const kVideoFilter =
      "Videos (*.{wmv,avi,mp4,mov,mkv,mpg,mpeg,m4v,webm,WMV,AVI,MP4,MOV,MKV,MPG,MPEG,M4V,WEBM})\tAll Files (*)";
  app->open_video(choose_file("Open File", kVideoFilter, chooser_start("Sample.wmv").c_str(), 0));
  ui->video_box->redraw();
  Fl::flush();
}

void open_from_command_line(const char* named) {
  if (!named || !*named) return;
  // As given from where the program was started, as a file manager's "Open with" gives it.
  app->open_video(resolve_from(platform::current_dir(), named).c_str());
  ui->video_box->redraw();
}

namespace {

void move_to(double position, bool flush) {
  app->position = position;
  app->show_position();
  // The movement index shown is a sample's: against the frame a step before
  // (a step forward fetches that one again from the frame on show).
  grab_with_step_before(app->position);
  show_movement_index();
  ui->video_box->redraw();
  if (flush) Fl::flush();
}

double not_below_zero(double p) { return p < 0 ? 0 : p; }

}  // namespace

bool read_video_time(const std::string& text, double& seconds) {
  const std::size_t colon = text.find(':');
  const auto number = [](const std::string& t, double& v) {
    char* end = nullptr;
    v = std::strtod(t.c_str(), &end);
    return !t.empty() && end == t.c_str() + t.size() && std::isfinite(v) && v >= 0;
  };
  if (colon == std::string::npos) return number(text, seconds);
  const std::string m = text.substr(0, colon), sec = text.substr(colon + 1);
  double minutes = 0, s = 0;
  if (m.empty() || m.find_first_not_of("0123456789") != std::string::npos || !number(m, minutes)) return false;
  if (!sec.empty() && (!number(sec, s) || s >= 60)) return false;  // "1:" is a minute being typed
  seconds = minutes * 60 + s;
  return true;
}

void on_video_time(Fl_Widget*, void*) {
  // A clock's minutes:seconds as typed ("1:30"); a text it cannot read leaves the position.
  double p = ui->video_time->value();
  if (std::strchr(ui->video_time->input.value(), ':') && !read_video_time(ui->video_time->input.value(), p)) return;
  p = not_below_zero(p);  // a typed value may be anything
  if (!(p < media->length)) p = media->length - 1.0;
  move_to(p, true);
}

void on_step_forward(Fl_Widget*, void*) {
  double p = app->position + app->step;
  if (!(p < media->length)) p = media->length - app->step;
  move_to(not_below_zero(p), true);
}

void on_step_back(Fl_Widget*, void*) { move_to(not_below_zero(app->position - app->step), true); }

void on_to_start(Fl_Widget*, void*) { move_to(0, true); }

void on_to_end(Fl_Widget*, void*) { move_to(not_below_zero(media->length - app->step), false); }

void on_back_5_sec(Fl_Widget*, void*) { move_to(not_below_zero(app->position - 5.0), true); }

void on_show_difference(Fl_Widget*, void*) {
  grab_with_step_before(app->position);
  show_movement_index();
  ui->video_box->redraw();
}

void show_at_position() { move_to(app->position, true); }

void on_draw_boundary(Fl_Widget*, void*) { ui->video_box->redraw(); }

bool step_one_frame(int direction) {
  // Not while Record runs (the position is its own then), nor without a video.
  if (!media->detector || !ui->video_time->active()) return false;
  const double frame = media->frame_rate > 0 ? 1.0 / media->frame_rate : app->step;
  double p = app->position + direction * frame;
  if (!(p < media->length)) p = media->length - frame;
  move_to(not_below_zero(p), true);
  return true;
}

void open_marking() {
  if (media->current.empty() || app->video.empty())
    complain("Open a video first: Ctrl+M marks immobility by hand in the open video.");
  else if (app->more_circles.empty())
    open_mark_window(app->video);
  else {
    // Several animals: the marks are the selected circle's, numbered as its results are.
    const std::vector<Circle> all = circles_to_record();
    open_mark_window(app->video,
                     static_cast<int>(std::find(all.begin(), all.end(), current_circle()) - all.begin()) + 1);
  }
}

namespace {
// The field a person is typing in: clicked into, or given a character,
// since the last Enter, Tab, Escape or click elsewhere. Only it keeps its
// arrows. A field that merely holds the focus does not: the toolkit gives
// the first field the focus whenever a window manager focuses the window,
// and a click on a button or a blank area leaves it there.
Fl_Widget* typing_in = nullptr;

bool is_field(Fl_Widget* w) { return dynamic_cast<Fl_Input_*>(w) != nullptr; }

// The main window's keys: Left and Right step one frame, unless a field
// being typed in wants them; Ctrl+M opens hand marking. Other windows keep
// their own keys.
// The main window closed while a busy window holds it (Find Animal): the
// work is cancelled, and the window closes once it has ended.
void close_when_idle(void*) {
  if (busy()) return Fl::repeat_timeout(0.05, close_when_idle);
  ui->main_window->do_callback();
}

int window_keys(int event, Fl_Window* window) {
  if (window == ui->main_window && event == FL_CLOSE && busy()) {
    cancel_busy();
    Fl::add_timeout(0.05, close_when_idle);
    return 1;
  }
  if (window != ui->main_window) return Fl::handle_(event, window);
  if (event == FL_PUSH || event == FL_RELEASE) {
    const int used = Fl::handle_(event, window);
    // A number field takes the focus on the release of a click (a drag changes its value instead).
    Fl_Widget* f = Fl::focus();
    const bool into_field = is_field(f) && Fl::event_inside(f);
    if (into_field || event == FL_PUSH) typing_in = into_field ? f : nullptr;
    return used;
  }
  if (event != FL_KEYBOARD && event != FL_SHORTCUT) return Fl::handle_(event, window);
  const int key = Fl::event_key();
  if ((key == FL_Left || key == FL_Right) && !Fl::event_state(FL_CTRL) && !(typing_in && typing_in == Fl::focus()) &&
      step_one_frame(key == FL_Right ? 1 : -1))
    return 1;
  if (key == 'm' && Fl::event_state(FL_CTRL)) return open_marking(), 1;
  // Video Time takes minutes:seconds too: the number field would drop the colon.
  Fl_Input& clock = ui->video_time->input;
  const bool in_clock = event == FL_KEYBOARD && Fl::focus() == &clock;
  if (in_clock && Fl::event_length() == 1 && Fl::event_text()[0] == ':') {
    clock.replace(clock.position(), clock.mark(), ":");
    typing_in = &clock;
    on_video_time(ui->video_time, nullptr);
    return 1;
  }
  const int used = Fl::handle_(event, window);
  // The number field reads "1:3" as 1, unchanged from "1:": the clock's text is read whole.
  if (in_clock && std::strchr(clock.value(), ':')) on_video_time(ui->video_time, nullptr);
  // The circle's whole-number fields keep no leading zero a clamp left ("-50" shows 0, not "00").
  if (event == FL_KEYBOARD)
    for (Fl_Value_Input* number : {ui->x0, ui->y0, ui->radius}) {
      if (Fl::focus() != &number->input) continue;
      const std::string text = number->input.value();
      char shown[64];
      number->format(shown);
      if (text.size() > 1 && text[0] == '0' && std::strtod(text.c_str(), nullptr) == number->value() && text != shown) {
        number->input.value(shown);
        number->input.position(number->input.size());
      }
    }
  if (event == FL_KEYBOARD) {
    if (key == FL_Tab || key == FL_Enter || key == FL_KP_Enter || key == FL_Escape)
      typing_in = nullptr;
    else if ((Fl::event_length() > 0 || key == FL_BackSpace || key == FL_Delete) && is_field(Fl::focus()))
      typing_in = Fl::focus();
  }
  return used;
}
}  // namespace

void install_window_keys() { Fl::event_dispatch(window_keys); }
