// Process Data: re-scores one movement index file with the window's thresholds.
#include <FL/Fl_Value_Input.H>

#include <cstdio>

#include "app/app_state.h"
#include "app/globals.h"
#include "app/settings.h"
#include "scoring/human_scores.h"
#include "scoring/movement_file.h"
#include "scoring/rescore.h"
#include "ui/callbacks.h"
#include "ui/chooser.h"
#include "ui/main_ui.h"
#include "ui/readouts.h"
#include "ui/trace_window.h"

int AppState::process_movement_file(const char* chosen, std::string* failure) {
  if (!chosen) return -1;
  // The file and its verdicts are named from the working directory it leads to.
  set_file_path(*this, chosen);
  const RescoreResult r = rescore_movement_file(name, kRescoreOutput, scoring_protocol());
  // Only a result computed and saved is shown.
  if (r.total >= 0 && r.output.ok()) {
    show_immobility_time(r.total);
    return r.total;
  }
  const std::string why = path + ": " + rescore_status(r, scoring_protocol());
  std::fprintf(stderr, "kavrel: %s\n", why.c_str());
  if (failure) *failure = why;
  return -1;
}

void on_process_data(Fl_Widget*, void*) {
  const char* chosen = choose_file("Open Movement Index File", "*.txt", chooser_start("MovementIndex.txt").c_str(), 0);
  if (!chosen) return;
  std::string failure;
  if (app->process_movement_file(chosen, &failure) < 0) {
    complain("Not re-scored: " + failure);
    return;
  }
  std::vector<MovementSample> samples;
  if (read_movement_file(app->name, samples).ok())
    show_trace(video_key(app->name), samples, app->scoring_protocol());
}
