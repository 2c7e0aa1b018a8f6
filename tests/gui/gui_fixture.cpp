#include "gui_fixture.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Value_Input.H>

#include "system/platform.h"
#include "ui/callbacks.h"
#include "ui/chooser.h"

namespace gui {
std::string answer;
std::vector<std::string> alerts;
std::vector<std::string> chooser_titles;
std::vector<std::string> chooser_patterns;
std::vector<std::string> questions;
bool answer_yes = true;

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
}  // namespace gui

void GuiTest::SetUp() {
  start_dir_ = platform::current_dir();
  choose_file = gui::chooser;
  show_alert = gui::alert;
  ask = gui::question;
  gui::questions.clear();
  gui::answer_yes = true;
  gui::alerts.clear();
  gui::chooser_titles.clear();
  gui::chooser_patterns.clear();
  gui::set_circle(Circle{});
  gui::set_thresholds(kMovementThreshold.initial, kLengthThreshold.initial);
  ui->boundary_toggle->value(1);
  ui->show_difference->value(0);
  ui->real_speed->value(0);
  ui->five_sec->value(0);
  *media = MediaSource{};
  app->position = 0;
}

void GuiTest::TearDown() { enter_dir(start_dir_); }
