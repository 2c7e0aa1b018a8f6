#include "gui_fixture.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Value_Input.H>
#include <FL/x.H>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "analysis/circle_set.h"
#include "system/platform.h"
#include "ui/callbacks.h"
#include "ui/chooser.h"
#include "ui/region_control.h"
#include "ui/trace_window.h"

namespace gui {
std::string answer;
std::vector<std::string> alerts;
std::vector<std::string> chooser_titles;
std::vector<std::string> chooser_patterns;
std::vector<std::string> questions;
bool answer_yes = true;
int which_answer = 2;

namespace {
char* chooser(const char* message, const char* pattern, const char*, int) {
  chooser_titles.push_back(message);
  chooser_patterns.push_back(pattern ? pattern : "");
  return answer.empty() ? nullptr : const_cast<char*>(answer.c_str());
}
void alert(const char* message) { alerts.push_back(message); }
bool question(const char* message, const char*) {
  questions.push_back(message);
  return answer_yes;
}
int which(const char* message, const char*, const char*) {
  questions.push_back(message);
  return which_answer;
}
}  // namespace

void press(void (*callback)(Fl_Widget*, void*), const std::string& chosen) {
  answer = chosen;
  callback(nullptr, nullptr);
}

void set_circle(const Circle& c) {
  ui->x0->value(c.x0);
  ui->y0->value(c.y0);
  ui->radius->value(c.r);
}

void set_thresholds(double movement, double length) {
  ui->movement_threshold->value(movement);
  ui->length_threshold->value(length);
}

void set_window(double skip, double span) {
  ui->skip->value(skip);
  ui->span->value(span);
  on_protocol_change(ui->span, nullptr);
}

namespace {
// Button and key releases the toolkit has been given: a window manager
// passes a click on only after it has seen it, so a click is over when its
// release has arrived (and whatever it started has run).
int releases = 0;
Fl_Event_Dispatch window_dispatch = nullptr;
int counting_dispatch(int event, Fl_Window* w) {
  if (event == FL_RELEASE || event == FL_KEYUP) ++releases;
  return window_dispatch ? window_dispatch(event, w) : Fl::handle_(event, w);
}

void wait_for_releases(int count) {
  if (Fl::event_dispatch() != counting_dispatch) {
    window_dispatch = Fl::event_dispatch();
    Fl::event_dispatch(counting_dispatch);
  }
  const int until = releases + count;
  XFlush(fl_display);
  for (int i = 0; i < 3000 && releases < until; ++i) Fl::wait(0.01);  // a bound only a hang reaches
  settle();
}
}  // namespace

void settle() {
  for (int i = 0; i < 4; ++i) {
    XSync(fl_display, False);
    Fl::check();
  }
}

namespace {
void show_main_window() {
  if (!ui->main_window->visible()) {
    ui->main_window->show();
    ui->main_window->wait_for_expose();
  }
  settle();
}

void pointer_onto(Fl_Widget* w, int dx, int dy) {
  show_main_window();
  Fl_Window* top = w->as_window() ? w->as_window() : w->window();
  // Where the server really put the window: a window manager moves it, and
  // the toolkit's own idea may lag.
  int root_x = 0, root_y = 0;
  Window child;
  XTranslateCoordinates(fl_display, fl_xid(top), RootWindow(fl_display, fl_screen), 0, 0, &root_x, &root_y, &child);
  const int x = root_x + (w->as_window() ? 0 : w->x()) + (dx < 0 ? w->w() / 2 : dx);
  const int y = root_y + (w->as_window() ? 0 : w->y()) + (dy < 0 ? w->h() / 2 : dy);
  XTestFakeMotionEvent(fl_display, -1, x, y, CurrentTime);
}

void button(bool down) { XTestFakeButtonEvent(fl_display, 1, down ? True : False, CurrentTime); }

void key_event(unsigned keysym, bool down) {
  XTestFakeKeyEvent(fl_display, XKeysymToKeycode(fl_display, keysym), down ? True : False, CurrentTime);
}
}  // namespace

void click(Fl_Widget* w, int dx, int dy) {
  pointer_onto(w, dx, dy);
  button(true);
  button(false);
  wait_for_releases(1);
}

void double_click(Fl_Widget* w) {
  pointer_onto(w, -1, -1);
  // Both clicks are sent before the first is handled, as a quick hand's arrive.
  button(true);
  button(false);
  button(true);
  button(false);
  wait_for_releases(2);
}

// A window manager gives a window just shown the focus when it gets to it
// (a busy machine: a while later); keys sent before then go nowhere.
// Without one the focus follows the pointer.
void wait_for_focus() {
  for (int i = 0; i < 500; ++i) {
    Window focus;
    int revert;
    XGetInputFocus(fl_display, &focus, &revert);
    if (focus == PointerRoot || focus == fl_xid(ui->main_window)) return;
    Fl::wait(0.01);
  }
}

void key(unsigned keysym) {
  show_main_window();
  wait_for_focus();
  // Without a window manager keys go to the window under the pointer.
  Window root, child;
  int x, y, wx, wy;
  unsigned mask;
  XQueryPointer(fl_display, RootWindow(fl_display, fl_screen), &root, &child, &x, &y, &wx, &wy, &mask);
  if (fl_find(child) != ui->main_window) pointer_onto(ui->main_window, ui->main_window->w() - 6, 500);
  key_event(keysym, true);
  key_event(keysym, false);
  wait_for_releases(1);
}

void point_at(Fl_Widget* w, int dx, int dy) {
  pointer_onto(w, dx, dy);
  settle();
}

void key_here(unsigned keysym) {
  key_event(keysym, true);
  key_event(keysym, false);
  settle();  // the key up may go to no window of ours once the key down closed one
}

void type(const std::string& text) {
  for (char c : text) key(c == '.' ? XK_period : static_cast<unsigned char>(c));
}
}  // namespace gui

void GuiTest::SetUp() {
  start_dir_ = platform::current_dir();
  choose_file = gui::chooser;
  choose_new_file = gui::chooser;
  show_alert = gui::alert;
  ask = gui::question;
  ask_which = gui::which;
  gui::questions.clear();
  gui::answer_yes = true;
  gui::which_answer = 2;
  gui::alerts.clear();
  gui::chooser_titles.clear();
  gui::chooser_patterns.clear();
  gui::set_circle(Circle{});
  app->choose_measure(Measure::index);
  app->kept_thresholds.clear();
  gui::set_thresholds(kMovementThreshold.initial, kLengthThreshold.initial);
  gui::set_window(kSkipSetting.initial, kSpanSetting.initial);
  ui->boundary_toggle->value(1);
  ui->show_difference->value(0);
  ui->real_speed->value(0);
  ui->five_sec->value(0);
  *media = MediaSource{};
  *circle_set = CircleSet{};
  app->position = 0;
  app->show_position();
  show_circle_note();
  // No window of an earlier test lies over the main one.
  if (trace_window()) trace_window()->hide();
}

void GuiTest::TearDown() { enter_dir(start_dir_); }
