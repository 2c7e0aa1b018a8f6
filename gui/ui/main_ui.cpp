#include "ui/main_ui.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Value_Input.H>

#include "analysis/measure.h"
#include "analysis/protocol_settings.h"
#include "analysis/region.h"
#include "ui/callbacks.h"
#include "ui/info_window.h"
#include "ui/video_box.h"

namespace {

Fl_Group* frame(int x, int y, int w, int h) {
  Fl_Group* g = new Fl_Group(x, y, w, h);
  g->box(FL_DOWN_FRAME);
  return g;
}

// A number the user drags or types (Enter or Tab takes it); a typed value
// outside the range is brought back into it.
Fl_Value_Input* number(int x, int y, int w, int h, const char* label, double maximum, double step) {
  Fl_Value_Input* o = new Fl_Value_Input(x, y, w, h, label);
  o->color(215);
  o->maximum(maximum);
  o->step(step);
  o->callback(on_number_typed);
  return o;
}

// A number of the scored window, in the bottom row: taken on Enter or on
// leaving the field (Span's minimum would spoil a number being typed).
Fl_Value_Input* window_number(int x, const char* label, const Setting& range, const char* tip) {
  Fl_Value_Input* o = number(x, 496, 50, 24, label, range.high, 1);
  o->minimum(range.low);
  o->value(range.initial);
  o->callback(on_protocol_change);
  o->when(FL_WHEN_ENTER_KEY | FL_WHEN_RELEASE);
  o->tooltip(tip);
  return o;
}

// The clocks' fields are 60 px wide: "16 : 40.0", the longest a position
// reaches, fits them whole in bold at this size, not at the default 14.
constexpr int kClockTextSize = 10;

Fl_Output* readout(int x, int y, int w, int h, const char* label) {
  Fl_Output* o = new Fl_Output(x, y, w, h, label);
  o->color(52);
  o->textfont(1);
  return o;
}

// A line of text the window keeps up to date.
Fl_Box* note(int x, int y, int w, int h) {
  Fl_Box* o = new Fl_Box(x, y, w, h);
  o->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
  o->labelsize(11);
  return o;
}

}  // namespace

MainUi* make_window() { return new MainUi; }

void for_each_widget(Fl_Group* group, const std::function<void(Fl_Widget*)>& f) {
  for (int i = 0; i < group->children(); ++i) {
    Fl_Widget* c = group->child(i);
    f(c);
    if (Fl_Group* inner = c->as_group()) for_each_widget(inner, f);
  }
}

MainUi::MainUi() {
  main_window = new Fl_Double_Window(912, 530, "Kavrel");
  main_window->user_data(this);

  video_box = new VideoBox(10, 10, 640, 480, "label");                   // 1
  video_box->box(FL_NO_BOX);
  video_box->color(4);
  video_box->selection_color(49);
  video_box->labeltype(FL_NORMAL_LABEL);
  video_box->labelfont(0);
  video_box->labelsize(14);
  video_box->labelcolor(0);
  video_box->align(FL_ALIGN_CENTER);
  video_box->when(FL_WHEN_RELEASE);

  // The controls keep their size and stay at the top right when the window
  // grows; the view takes the room, so a large frame is drawn larger.
  Fl_Group* side = new Fl_Group(655, 0, 257, 530);
  (new Fl_Button(665, 11, 85, 24, "Open File"))->callback(on_open_file);  // 2

  frame(660, 266, 245, 59);                                              // 3
  x0 = number(690, 296, 50, 24, "X0", kCircleX0.high, 1);                // 4
  x0->value(kCircleX0.initial);
  x0->callback(on_region_change);
  y0 = number(765, 296, 50, 24, "Y0", kCircleY0.high, 1);                // 5
  y0->value(kCircleY0.initial);
  y0->callback(on_region_change);
  radius = number(835, 296, 50, 24, "R", kCircleR.high, 1);              // 6
  radius->value(kCircleR.initial);
  radius->callback(on_region_change);
  boundary_toggle = new Fl_Button(665, 271, 115, 24, "Draw Boundary");   // 7
  boundary_toggle->type(FL_TOGGLE_BUTTON);
  boundary_toggle->value(1);
  boundary_toggle->selection_color(214);
  boundary_toggle->callback(on_draw_boundary);
  circle_note = note(785, 271, 118, 24);
  circle_note->labelcolor(FL_RED);
  circle_note->labelfont(FL_BOLD);
  Fl_Group::current()->end();

  frame(660, 41, 245, 125);                                              // 8
  play_toggle = new Fl_Button(665, 46, 55, 24, "@>");                    // 9
  play_toggle->type(FL_TOGGLE_BUTTON);
  play_toggle->selection_color(214);
  play_toggle->callback(on_play);
  position_text = new Fl_Output(815, 76, 60, 24);                        // 10
  position_text->color(52);
  position_text->labeltype(FL_NO_LABEL);
  position_text->textfont(1);
  position_text->textsize(kClockTextSize);
  position_text->align(FL_ALIGN_CENTER);
  video_time = number(755, 76, 60, 24, "Video Time", kStartPosition.high, 0.1);  // 11
  video_time->textfont(1);
  video_time->callback(on_video_time);
  (new Fl_Button(730, 46, 35, 24, "@<|"))->callback(on_step_back);       // 12
  (new Fl_Button(770, 46, 35, 24, "@|>"))->callback(on_step_forward);    // 13
  (new Fl_Button(815, 46, 35, 24, "@|<"))->callback(on_to_start);        // 14
  (new Fl_Button(855, 46, 35, 24, "@>|"))->callback(on_to_end);          // 15
  (new Fl_Button(665, 106, 55, 24, "@|< 5 sec"))->callback(on_back_5_sec);  // 16
  real_speed = new Fl_Check_Button(665, 136, 85, 24, " x1 Speed");       // 17
  real_speed->down_box(FL_DOWN_BOX);
  five_sec = new Fl_Check_Button(760, 136, 60, 24, " 5 sec");            // 18
  five_sec->down_box(FL_DOWN_BOX);
  scored_window = note(725, 106, 178, 24);
  scored_window->labelsize(10);  // "will score 1000.0-1240.0 s (short)" whole
  Fl_Group::current()->end();

  frame(660, 170, 245, 90);                                              // 21
  record_toggle = new Fl_Button(665, 175, 64, 24, "Record");             // 22
  record_toggle->type(FL_TOGGLE_BUTTON);
  record_toggle->color(207);
  record_toggle->selection_color(1);
  record_toggle->callback(on_record);
  // Right enough that "Immobility Time" stays inside the frame.
  record_time = readout(780, 205, 60, 24, "Record Time");                // 23
  record_clock = readout(840, 205, 60, 24, nullptr);                     // 24
  record_clock->labeltype(FL_NO_LABEL);
  record_clock->textsize(kClockTextSize);
  record_clock->align(FL_ALIGN_CENTER);
  immobility_time = readout(780, 230, 60, 24, "Immobility Time");        // 25
  readout_source = note(735, 175, 168, 24);
  Fl_Group::current()->end();

  frame(660, 332, 245, 118);                                             // 26
  movement_threshold = number(665, 337, 50, 24, "Movement Threshold", kMovementThreshold.high, 0.1);  // 27
  movement_threshold->value(kMovementThreshold.initial);
  movement_threshold->align(FL_ALIGN_RIGHT);
  (new Fl_Button(665, 392, 125, 24, "Process Data"))->callback(on_process_data);           // 28
  (new Fl_Button(665, 422, 125, 24, "Batch Processing"))->callback(on_batch_processing);   // 29
  length_threshold = number(665, 362, 50, 24, "Length Threshold", kLengthThreshold.high, 0.1);  // 30
  length_threshold->value(kLengthThreshold.initial);
  length_threshold->align(FL_ALIGN_RIGHT);
  find_animal = new Fl_Button(795, 392, 105, 24, "Find Animal");
  find_animal->callback(on_find_animal);
  // Each measure has a Movement Threshold of its own.
  measure = new Fl_Choice(800, 422, 100, 24);
  for (Measure m : all_measures()) measure->add(describe(m).choice);
  measure->value(0);
  measure->tooltip(
      "What a sample measures: the movement index (the mean change of the circle's pixels), or the relative "
      "movement (the circle's pixels that moved, as a share of the animal's swimming in the skip: the same in any "
      "circle around the animal; needs a skip of 30 s or more)");
  measure->callback(on_measure_change);
  Fl_Group::current()->end();

  (new Fl_Button(815, 11, 85, 24, "Information"))->callback(on_information);  // 31

  frame(660, 456, 245, 34);                                              // 32
  show_difference = new Fl_Button(665, 461, 115, 24, "Show Difference");  // 33
  show_difference->type(FL_TOGGLE_BUTTON);
  show_difference->callback(on_show_difference);
  // What floating and swimming give, seen before a Movement Threshold is chosen.
  movement_index = readout(840, 461, 60, 24, "MI");
  Fl_Group::current()->end();
  // The scored window: the forced swim test's by default, a tail
  // suspension test's with Skip 0 and Span 360.
  skip = window_number(700, "Skip", kSkipSetting,
                       "Seconds of video after the position that are not scored (120: forced swim test; 0: tail "
                       "suspension)");
  span = window_number(800, "Span", kSpanSetting,
                       "Seconds scored after the skip (240: forced swim test; 360: tail suspension)");
  (new Fl_Box(855, 496, 20, 24, "s"))->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
  side->resizable(new Fl_Box(655, 525, 257, 5));
  side->end();

  Fl_Group* bottom = new Fl_Group(0, 491, 655, 39);  // the name grows to the right only
  file_name = new Fl_Output(75, 496, 575, 24, "File Name");              // 19
  bottom->resizable(file_name);
  bottom->end();
  Fl_Box* border = new Fl_Box(10, 10, 640, 480);                         // 20
  border->box(FL_BORDER_FRAME);
  border->color(0);
  border->labeltype(FL_NO_LABEL);
  main_window->end();
  main_window->resizable(video_box);
  main_window->size_range(912, 530);
  // Closing during Record ends the recording first.
  main_window->callback(on_main_window_close);
  // Space must never start work (or restart a recording) on the button
  // clicked last: buttons take no keyboard focus.
  for_each_widget(main_window, [](Fl_Widget* w) {
    if (dynamic_cast<Fl_Button*>(w)) w->clear_visible_focus();
  });

  build_info_window(*this);
}
