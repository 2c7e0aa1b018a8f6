#pragma once
#include <functional>

// The main window, the information window and every widget the program
// reads or writes.
class Fl_Double_Window;
class Fl_Window;
class Fl_Value_Input;
class Fl_Button;
class Fl_Output;
class Fl_Check_Button;
class Fl_Text_Display;
class VideoBox;
class Fl_Box;
class Fl_Choice;

struct MainUi {
  MainUi();  // builds both windows, neither shown

  Fl_Double_Window* main_window;
  VideoBox* video_box;
  Fl_Value_Input* x0;
  Fl_Value_Input* y0;
  Fl_Value_Input* radius;
  Fl_Button* boundary_toggle;
  Fl_Button* play_toggle;
  Fl_Output* position_text;
  Fl_Value_Input* video_time;
  Fl_Check_Button* real_speed;
  Fl_Check_Button* five_sec;
  Fl_Output* file_name;
  Fl_Button* record_toggle;
  Fl_Output* record_time;
  Fl_Output* record_clock;
  Fl_Output* immobility_time;
  Fl_Value_Input* movement_threshold;
  Fl_Value_Input* length_threshold;
  Fl_Choice* measure;  // what a sample measures: "Index" (0) or "Relative" (1)
  // The scored window after the position: seconds skipped, seconds scored.
  Fl_Value_Input* skip;
  Fl_Value_Input* span;
  Fl_Button* show_difference;
  Fl_Window* info_window;
  Fl_Text_Display* info_display;
  Fl_Box* scored_window;  // what Record would score from the position
  Fl_Box* circle_note;    // says when the circle has no pixel in the frame
  Fl_Button* find_animal;       // places the circle over the animal of the open video
  Fl_Output* movement_index;    // the circle's, at the position against a step before
  Fl_Box* readout_source;       // which file Record Time and Immobility Time belong to
};

MainUi* make_window();

// Calls `f` on every widget inside `group`, through nested groups.
class Fl_Group;
class Fl_Widget;
void for_each_widget(Fl_Group* group, const std::function<void(Fl_Widget*)>& f);
