#pragma once
// Drives the window without a person: choosers and alerts are answered by
// the test, and every test starts from the window's defaults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/globals.h"
#include "analysis/circle_set.h"
#include "media/media_source.h"
#include "support/fixtures.h"
#include "ui/main_ui.h"

class Fl_Widget;

namespace gui {
// The chooser returns this path; an empty one is a cancel.
extern std::string answer;
extern std::vector<std::string> alerts;
extern std::vector<std::string> chooser_titles;
extern std::vector<std::string> chooser_patterns;
// Questions asked, and the answer every one gets.
extern std::vector<std::string> questions;
extern bool answer_yes;
// The answer to a question of two answers and Cancel (1, 2 or 0); 2 by default.
extern int which_answer;
void press(void (*callback)(Fl_Widget*, void*), const std::string& chosen = "");
// Sets X0, Y0 and R; Movement and Length Threshold.
void set_circle(const Circle& c);
void set_thresholds(double movement, double length);
// Sets Skip and Span, as typed.
void set_window(double skip, double span);

// What a person does, as real events through the X server (XTest): the
// main window is shown first, the pointer moved onto the widget. Each
// returns once the toolkit has handled what the events caused.
void click(Fl_Widget* w, int dx = -1, int dy = -1);  // at (dx, dy) inside w; its centre by default
void double_click(Fl_Widget* w);
void key(unsigned keysym);  // pressed and released
// The pointer onto (dx, dy) inside w (its centre by default), nothing pressed.
void point_at(Fl_Widget* w, int dx = -1, int dy = -1);
// A key pressed and released wherever the keyboard goes now (a dialog's window).
void key_here(unsigned keysym);
void type(const std::string& text);  // letters, digits and '.', key by key
// Until the server has sent back what earlier events caused and the toolkit has handled it.
void settle();
}  // namespace gui

class GuiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string start_dir_;
};
