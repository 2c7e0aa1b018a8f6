/*
 * Formats times and scores as text for the output fields of the main window, so `ui` must exist
 * before a call. Position and record time share one clock format, and the position also stores its
 * minutes and seconds back in AppState.
 */
#include "ui/readouts.h"

#include <FL/Fl_Output.H>
#include <FL/Fl_Value_Output.H>
#include <cstdio>

#include "app/app_state.h"
#include "app/globals.h"
#include "ui/main_ui.h"

namespace {
// "%d : %2.1f" of whole minutes (truncated toward zero) and the rest.
void show_clock(Fl_Output* out, double seconds, int* minutes_out = nullptr, double* rest_out = nullptr) {
  const int minutes = static_cast<int>(seconds / 60.0);
  // 125.5 seconds give 2 minutes and a rest of 5.5, shown as "2 : 5.5".
  const double rest = seconds - 60 * minutes;
  char text[64];
  std::snprintf(text, sizeof text, "%d : %2.1f", minutes, rest);
  out->value(text);
  if (minutes_out) *minutes_out = minutes;
  if (rest_out) *rest_out = rest;
}
}  // namespace

void AppState::show_position() {
  show_clock(ui->position_text, position, &minutes, &seconds);
  ui->video_time->value(position);
}

void show_record_time(double seconds) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", seconds);
  ui->record_time->value(text);
  show_clock(ui->record_clock, seconds);
}

void show_immobility_time(int seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%d", seconds);
  ui->immobility_time->value(text);
}
