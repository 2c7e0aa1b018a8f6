#include <FL/fl_ask.H>

#include <cstdio>

#include "ui/chooser.h"

namespace {
void alert_box(const char* message) { fl_alert("%s", message); }
bool question_box(const char* message, const char* yes) { return fl_choice("%s", "Cancel", yes, nullptr, message) == 1; }
}  // namespace

Alert show_alert = alert_box;
Question ask = question_box;

void complain(const std::string& what) {
  std::fprintf(stderr, "kavrel: %s\n", what.c_str());
  show_alert(what.c_str());
}
