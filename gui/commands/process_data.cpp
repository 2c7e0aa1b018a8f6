// Process Data: re-scores one movement index file with the window's
// thresholds, over the window its recording scored.
#include <FL/Fl_Value_Input.H>

#include <cstdio>

#include "app/app_state.h"

#include "scoring/recorded_run.h"
#include "app/globals.h"
#include "app/settings.h"
#include "scoring/human_scores.h"
#include "scoring/movement_file.h"
#include "system/paths.h"
#include "ui/callbacks.h"
#include "ui/chooser.h"
#include "ui/main_ui.h"
#include "ui/readouts.h"
#include "ui/trace_window.h"

int AppState::process_movement_file(const char* chosen, std::string* failure, RecordingRescored* out) {
  if (!chosen) return -1;
  // The file and its verdicts are named from the working directory it leads to.
  set_file_path(*this, chosen);
  // The thresholds are the window's; the window scored, its recording's (from the record of its run).
  ProtocolGiven given;
  given.thresholds = true;
  // The window's Movement Threshold is its measure's: a file of the other
  // would be judged by a number that means nothing for it.
  const RecordedRun recorded = recorded_run_of(name, given);
  if (recorded.found && recorded.refused.empty() && recorded.protocol.measure != measure()) {
    const std::string why = path + ": recorded with the " + measure_title(recorded.protocol.measure) +
                            "; choose " + describe(recorded.protocol.measure).choice +
                            " to re-score it with its own Movement Threshold";
    std::fprintf(stderr, "kavrel: %s\n", why.c_str());
    if (failure) *failure = why;
    return -1;
  }
  const RecordingRescored r = rescore_recording(name, kRescoreOutput, scoring_protocol(), given);
  if (out) *out = r;
  // Only a result computed and saved is shown.
  if (r.result.total >= 0 && r.result.output.ok()) {
    show_immobility_time(r.result.total);
    show_readout_source(path, r.status, rescored_into(*this));
    return r.result.total;
  }
  const std::string why = path + ": " + r.status;
  std::fprintf(stderr, "kavrel: %s\n", why.c_str());
  if (failure) *failure = why;
  return -1;
}

std::string rescored_into(const FilePath& input) {
  return input.path + " re-scored into " + in_folder(input.dir, kRescoreOutput);
}

void on_process_data(Fl_Widget*, void*) {
  const char* chosen = choose_file("Open Movement Index File", "*.txt", chooser_start("MovementIndex.txt").c_str(), 0);
  if (!chosen) return;
  std::string failure;
  RecordingRescored r;
  if (app->process_movement_file(chosen, &failure, &r) < 0) {
    complain("Not re-scored: " + failure);
    return;
  }
  const std::string note = rescored_into(*app) + (r.status == "ok" ? "" : ": " + r.status);
  std::vector<MovementSample> samples;
  if (read_movement_file(app->name, samples).ok()) show_trace(video_key(app->name), samples, r.protocol, note);
  if (r.status != "ok") complain("Re-scored, but the result is not whole: " + app->path + ": " + r.status);
}
