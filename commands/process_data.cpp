// Process Data: re-scores one movement index file with the window's thresholds.
#include <FL/Fl_Value_Output.H>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/app_state.h"
#include "app/globals.h"
#include "commands/rescore.h"
#include "ui/callbacks.h"
#include "ui/chooser.h"
#include "ui/main_ui.h"
#include "ui/readouts.h"

int AppState::process_movement_file(const char* chosen) {
  if (!chosen) return -1;
  set_file_path(*this, chosen);
  const RescoreResult r = rescore_movement_file(name, kRescoreOutput, ui->movement_threshold->value(),
                                                ui->length_threshold->value());
  if (r.total < 0) {
    std::fprintf(stderr, "kavrel: %s: cannot open: %s\n", path.c_str(), std::strerror(errno));
    return -1;
  }
  if (!r.write_error.empty()) std::fprintf(stderr, "kavrel: %s\n", r.write_error.c_str());
  show_immobility_time(r.total);
  return r.total;
}

void on_process_data(Fl_Widget*, void*) {
  const char* chosen = choose_file("Open Movement Index File", "*.txt", "MovementIndex.txt", 0);
  if (chosen) app->process_movement_file(chosen);
}
