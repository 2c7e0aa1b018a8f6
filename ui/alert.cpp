#include <FL/fl_ask.H>

#include "ui/chooser.h"

namespace {
void alert_box(const char* message) { fl_alert("%s", message); }
}  // namespace

Alert show_alert = alert_box;
