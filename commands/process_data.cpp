// Process Data: re-scores one movement index file with the window's thresholds.
#include <FL/Fl_Value_Output.H>

#include "app/app_state.h"
#include "app/globals.h"
#include "commands/rescore.h"
#include "ui/callbacks.h"
#include "ui/chooser.h"
#include "ui/main_ui.h"
#include "ui/readouts.h"

// Turns two failures into one -1: an input that yields no total, and a total that was computed but
// could not be written in full. The reason goes to `failure` only when the caller passed one.
int AppState::process_movement_file(const char* chosen, std::string* failure) {
  RescoreResult r;
  const int total = ::process_movement_file(*this, chosen, ui->movement_threshold->value(),
                                            ui->length_threshold->value(), &r);
  // Only a result computed and saved is shown.
  const bool saved = total >= 0 && r.write_error.empty();
  if (saved) show_immobility_time(total);
  if (!saved && failure) *failure = path + ": " + rescore_status(r);
  return saved ? total : -1;
}

void on_process_data(Fl_Widget*, void*) {
  const char* chosen = choose_file("Open Movement Index File", "*.txt", "MovementIndex.txt", 0);
  if (!chosen) return;
  std::string failure;
  // Tests for below 0 because a total of 0, no immobile time, is a proper result.
  if (app->process_movement_file(chosen, &failure) < 0) complain("Not re-scored: " + failure);
}
