/*
 * Puts FLTK dialogs behind the replaceable hooks show_alert and ask; passing messages through "%s"
 * keeps percent signs literal.
 */
#include <FL/fl_ask.H>

#include "ui/chooser.h"

namespace {
void alert_box(const char* message) { fl_alert("%s", message); }
bool question_box(const char* message) { return fl_choice("%s", "Cancel", "Score", nullptr, message) == 1; }
}  // namespace

Alert show_alert = alert_box;
Question ask = question_box;
