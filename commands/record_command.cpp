// The Record toggle: records the open video from 120 s after the position.
#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Value_Output.H>
#include <cstdio>
#include <string>

#include "app/app_state.h"
#include "app/globals.h"
#include "commands/recording.h"
#include "ui/callbacks.h"
#include "ui/chooser.h"
#include "ui/main_ui.h"
#include "ui/readouts.h"
#include "ui/video_box.h"

namespace {
bool recording = false;

void complain(const std::string& what) {
  std::fprintf(stderr, "kavrel: %s\n", what.c_str());
  show_alert(what.c_str());
}
}  // namespace

void record() {
  // A click handled inside the running loop has turned the toggle off:
  // the running recording sees that and ends with its files complete.
  if (recording) return;
  recording = true;
  RecordHooks hooks;
  hooks.keep_going = [] {
    Fl::check();
    return ui->record_toggle->value() != 0;
  };
  hooks.after_sample = [](double, double record_time, int total) {
    app->show_position();
    show_record_time(record_time);
    show_immobility_time(total);
    ui->video_box->redraw();
    Fl::flush();
  };
  const RecordResult r = record_video(*media, app->position, app->step, app->name, std::string(),
                                      ui->movement_threshold->value(), ui->length_threshold->value(), hooks);
  const std::string status = recording_status(r);
  if (r.outcome == RecordOutcome::cannot_write || r.outcome == RecordOutcome::empty_region)
    complain("Recording not started: " + status);
  else if (r.outcome == RecordOutcome::recorded && status.rfind("short", 0) != 0 && status != "ok")
    complain("Recording results are not whole: " + status);  // a stop by the user is not a fault
  ui->record_toggle->value(0);
  recording = false;
}

void on_record(Fl_Widget*, void*) { record(); }
