// The Record toggle: records the open video from 120 s after the position.
#include <FL/Fl_Choice.H>
#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Window.H>
#include <FL/Fl_Value_Input.H>
#include <algorithm>
#include <cstdio>
#include <string>

#include "app/app_state.h"
#include "app/globals.h"
#include "media/media_source.h"
#include "scoring/movement_file.h"
#include "scoring/recording.h"
#include "scoring/recorded_run.h"
#include "scoring/run_record.h"
#include "commands/window_commands.h"
#include "mark/open_mark.h"
#include "ui/callbacks.h"
#include "ui/chooser.h"
#include "ui/main_ui.h"
#include "ui/readouts.h"
#include "ui/region_control.h"
#include "ui/trace_window.h"
#include "ui/video_box.h"

namespace {
bool recording = false;
bool close_when_recorded = false;

// While Record runs nothing may move the position, change the circle or
// the thresholds, or start other work: only Record (its stop), the
// boundary and the information stay.
void lock_controls(bool locked) {
  for_each_widget(ui->main_window, [locked](Fl_Widget* c) {
    const bool button = dynamic_cast<Fl_Button*>(c) != nullptr;
    const bool control = c == ui->x0 || c == ui->y0 || c == ui->radius || c == ui->video_time ||
                         c == ui->movement_threshold || c == ui->length_threshold || c == ui->skip ||
                         c == ui->span || c == ui->measure;
    if ((!button && !control) || c == ui->record_toggle || c == ui->boundary_toggle ||
        (c->label() && std::string(c->label()) == "Information"))
      return;
    if (locked)
      c->deactivate();
    else
      c->activate();
  });
}
}  // namespace

namespace {
// The trace belongs to the main window: it goes with it.
void hide_main_window() {
  if (trace_window()) trace_window()->hide();
  close_mark_window();
  ui->main_window->hide();
}
}  // namespace

void on_main_window_close(Fl_Widget*, void*) {
  if (!recording) {
    hide_main_window();
    return;
  }
  // Escape is too easy to hit to end a recording; the window's close button is meant.
  if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
  // End the recording with its files whole, then close.
  close_when_recorded = true;
  ui->record_toggle->value(0);
}

void record() {
  // A click handled inside the running loop has turned the toggle off:
  // the running recording sees that and ends with its files complete.
  if (recording) return;
  if (!media->detector || app->video.empty()) {
    complain("Not recorded: no video is open. Open File first.");
    ui->record_toggle->value(0);
    return;
  }
  // The results go beside the open video and carry its name, whatever file
  // was chosen since (Process Data and Batch Processing choose text files).
  set_file_path(*app, app->video.c_str());
  // Say what cannot be scored, and ask before scoring less than a whole window.
  const Protocol asked = app->scoring_protocol();
  char text[300];
  // From a later position of a video that holds the whole window from its
  // start, scoring the later stretch is asked, not assumed.
  if (app->position >= asked.step / 2 && sampling_end(*media, asked.step) >= asked.skip + asked.span) {
    const double from = app->position + asked.skip;
    const double to = std::min(from + asked.span, media->length);
    std::snprintf(text, sizeof text,
                  "The video is at %.1f s: Record would score %.1f\u2013%.1f s of it%s. Score %.1f\u2013%.1f s, "
                  "from the start of the video, instead?",
                  app->position, from, to, to < from + asked.span ? " (less than the window)" : "", asked.skip,
                  asked.skip + asked.span);
    const int answer = ask_which(text, "From 0 s", "From here");
    if (answer == 0) {
      ui->record_toggle->value(0);
      return;
    }
    if (answer == 1) {
      app->position = 0;
      show_at_position();
    }
  }
  const Protocol protocol = app->scoring_protocol();  // from the position chosen
  // Samples reach a little past the end where the last frame is still their own.
  const double ahead = sampling_end(*media, protocol.step) - app->position;
  if (!(ahead > protocol.skip)) {
    std::snprintf(text, sizeof text, "Not recorded: only %.1f s of video after the position; Record needs more than %.0f s.",
                  std::max(0.0, media->length - app->position), protocol.skip);
    complain(text);
    ui->record_toggle->value(0);
    return;
  }
  if (ahead < protocol.skip + protocol.span) {
    std::snprintf(text, sizeof text, "Only %.1f of %.0f s can be scored (%.1f to %.1f s of the video). Score this shorter window?",
                  std::max(0.0, media->length - app->position - protocol.skip), protocol.span,
                  app->position + protocol.skip, media->length);
    if (!ask(text, "Score")) {
      ui->record_toggle->value(0);
      return;
    }
  }
  recording = true;
  lock_controls(true);
  clear_readouts();  // until the first sample they would show another run's numbers
  RecordHooks hooks;
  bool stopped = false;
  hooks.keep_going = [&stopped] {
    Fl::check();
    stopped = ui->record_toggle->value() == 0;
    return !stopped;
  };
  // The window's circle and any further animals' (Find Animal), each into
  // files of its own numbered by place, left to right, whichever is selected.
  const std::vector<Circle> circles = circles_to_record();
  const Circle circle = circles[0];
  const std::string base = result_base("", app->name, 0, circles.size());
  // Whole results of this video are not replaced without a question: not by a
  // stopped recording (a double click on Record, the window closed), one of
  // another circle (moved by a stray click) or of the other measure, nor by a
  // result that is not ok, whatever their status. The question says what
  // the new result is before anything is replaced.
  hooks.keep_results = [&](const std::vector<RecordResult>& results) {
    ProtocolGiven window_only;  // whether it is whole: its window, not its thresholds
    window_only.thresholds = true;
    const int samples = results.empty() ? 0 : results[0].run.samples;
    // What the new result is, when it is not ok: said first.
    std::string not_ok;
    for (std::size_t k = 0; k < results.size(); ++k)
      if (const std::string s = recording_status(results[k]); s != "ok")
        not_ok += (not_ok.empty() ? "" : "; ") + (results.size() > 1 ? "circle " + std::to_string(k + 1) + ": " : "") + s;
    const std::string lead = not_ok.empty() || stopped ? "" : "This recording's result is not ok (" + not_ok + "). ";
    const char* keeps = " Cancel keeps the earlier results.";
    // Whole earlier results, or results whose record cannot be read (they may be whole).
    const auto whole = [](const RecordedRun& earlier) {
      return earlier.found && (!earlier.refused.empty() || earlier.samples >= earlier.protocol.full_samples());
    };
    const auto other_measure = [&](const RecordedRun& earlier) {
      return earlier.refused.empty() && earlier.protocol.measure != protocol.measure;
    };
    if (circles.size() > 1) {
      std::string files;
      for (std::size_t k = 0; k < circles.size(); ++k) {
        const std::string file = movement_file_name(result_base("", app->name, k, circles.size()));
        const RecordedRun earlier = recorded_run_of(file, window_only);
        const bool same = earlier.refused.empty() && earlier.circle == circles[k];
        if (whole(earlier) && (stopped || !same || other_measure(earlier) || !not_ok.empty()))
          files += (files.empty() ? "" : ", ") + file;
      }
      if (files.empty()) return true;
      return ask((lead + "Whole earlier results (" + files + ") would be replaced by this recording's " +
                  std::to_string(samples) + " samples" +
                  (stopped ? ", stopped before its end" : not_ok.empty() ? ", of other circles or measure" : "") +
                  ". Replace them?" + keeps).c_str(),
                 "Replace");
    }
    const std::string earlier_file = movement_file_name(app->name);
    const RecordedRun earlier = recorded_run_of(earlier_file, window_only);
    if (!whole(earlier)) return true;
    if (!earlier.refused.empty())
      return ask((lead + "Earlier results of this video (" + earlier_file + ") have a record that cannot be read (" +
                  earlier.refused + "). Replace them with this recording's " + std::to_string(samples) +
                  " samples?" + keeps).c_str(),
                 "Replace");
    const Circle& c = earlier.circle;
    const bool same_circle = c == circle;
    if (same_circle && !stopped && !other_measure(earlier) && not_ok.empty()) return true;
    char text[600];
    if (stopped && same_circle)
      std::snprintf(text, sizeof text,
                    "Recording stopped after %d of %d samples. Replace the whole earlier results of this video and "
                    "circle (%s, %d samples) with it?",
                    samples, protocol.full_samples(), earlier_file.c_str(), earlier.samples);
    else if (!same_circle)
      std::snprintf(text, sizeof text,
                    "The whole earlier results of this video (%s, %d samples) were recorded with another "
                    "circle (X0 %g, Y0 %g, R %g; now X0 %g, Y0 %g, R %g). Replace them with this recording's %d "
                    "samples?",
                    earlier_file.c_str(), earlier.samples, c.x0, c.y0, c.r, circle.x0, circle.y0, circle.r, samples);
    else if (other_measure(earlier))
      std::snprintf(text, sizeof text,
                    "The whole earlier results of this video and circle (%s, %d samples) were recorded with the %s; "
                    "this recording's are the %s. Replace them with this recording's %d samples?",
                    earlier_file.c_str(), earlier.samples, measure_title(earlier.protocol.measure),
                    measure_title(protocol.measure), samples);
    else
      std::snprintf(text, sizeof text,
                    "Replace the whole earlier results of this video and circle (%s, %d samples) with this "
                    "recording's %d samples?",
                    earlier_file.c_str(), earlier.samples, samples);
    return ask((lead + text + keeps).c_str(), "Replace");
  };
  double last_sample = -1;
  hooks.after_sample = [&last_sample](double position, double record_time, int total) {
    last_sample = position;
    app->position = position;
    app->show_position();
    show_record_time(record_time);
    show_immobility_time(total);
    show_movement_index();
    ui->video_box->redraw();
    Fl::flush();
  };
  // The skipped stretch is taken for the animal's swimming there (first, or
  // after the window for the index's dilution check): its position shows it going.
  hooks.before_window = [](double position) {
    app->position = position;
    app->show_position();
    ui->video_box->redraw();
    Fl::flush();
  };
  hooks.run_record = run_record_hook(*media, app->path, circles, protocol, {});
  if (circles.size() > 1) set_first_circle(*circle_set, circles[0]);
  for (std::size_t k = 1; k < circles.size(); ++k) add_circle(*circle_set, circles[k]);
  // One stretch: every sample is shown as it is taken.
  const std::vector<RecordResult> results =
      record_circles(*media, *circle_set, protocol, {}, app->name, std::string(), hooks, 1);
  // The view measures the window's circle again.
  circle_set->circles.resize(1);
  if (circles.size() > 1) set_first_circle(*circle_set, current_circle());
  const RecordResult& r = results[0];
  // The skip taken after the window: the view shows the window's last sample again.
  if (r.skip_taken && last_sample >= 0) {
    app->position = last_sample;
    show_at_position();
  }
  app->position = r.run.next_position;
  std::string status = recording_status(r);
  // Several animals: the readouts are the first's, the message says each one's.
  for (std::size_t k = 1; k < results.size(); ++k)
    if (recording_status(results[k]) != status) {
      status.clear();
      for (std::size_t j = 0; j < results.size(); ++j)
        status += (j ? "; " : "") + std::string("circle ") + std::to_string(j + 1) + ": " + recording_status(results[j]);
      break;
    }
  // Several animals: every circle's total, beside the first's in the readouts.
  std::string totals;
  if (results.size() > 1 && r.outcome == RecordOutcome::recorded)
    for (std::size_t k = 0; k < results.size(); ++k)
      totals += (k ? "; " : "") + std::string("circle ") + std::to_string(k + 1) + ": " +
                std::to_string(results[k].total) + " s";
  if (r.outcome == RecordOutcome::recorded)
    show_readout_source(app->video, r.kept_earlier ? "not saved" : status,
                        totals.empty() ? "" : "Immobility Time of circle 1; " + totals);
  if (r.outcome == RecordOutcome::recorded && stopped && r.write.ok())
    complain(r.kept_earlier ? "Recording stopped; " + status + "."
                            : "Recording stopped before its end (" + status + "). Its results are saved as they are.");
  if (r.outcome == RecordOutcome::stopped) {
    show_readout_source(app->video, status);
    complain("Recording stopped before its first sample: nothing was written, earlier results stay as they were.");
  }
  // A trace of each circle, the first shown.
  std::vector<std::string> names;
  std::vector<std::vector<MovementSample>> traces;
  for (std::size_t k = 0; r.outcome == RecordOutcome::recorded && !r.kept_earlier && k < circles.size(); ++k) {
    const std::string name = result_base("", app->name, k, circles.size());
    std::vector<MovementSample> samples;
    if (!read_movement_file(movement_file_name(name), samples).ok()) break;
    names.push_back(name);
    traces.push_back(std::move(samples));
  }
  if (!names.empty())
    show_traces(names, traces, std::vector<Protocol>(names.size(), protocol),
                "Recorded " + app->video + " into " + movement_file_name(base) + ", " + immobility_file_name(base) +
                    " and " + run_record_name(base) + (circles.size() > 1 ? " (and each other circle's)" : "") + ": " +
                    status + (totals.empty() ? "" : "; Immobility Time " + totals));
  if (r.outcome == RecordOutcome::cannot_write || r.outcome == RecordOutcome::empty_region ||
      r.outcome == RecordOutcome::too_few_frames || r.outcome == RecordOutcome::no_scale)
    complain("Recording not started: " + status);
  else if (r.outcome == RecordOutcome::recorded && !stopped && r.kept_earlier)
    complain("Recording not saved: " + status + ".");
  else if (r.outcome == RecordOutcome::recorded && !stopped && status.rfind("circle misses", 0) == 0)
    complain("The circle misses part of the animal's movement (" + status +
             "): place it over all of the animal's range and record again.");
  else if (r.outcome == RecordOutcome::recorded && !stopped && status.rfind("circle dilutes", 0) == 0)
    complain("The circle dilutes the animal's movement (" + status +
             "): at this Movement Threshold its swimming is judged still. Fit the circle to the animal's range, "
             "or choose Relative, and record again.");
  else if (r.outcome == RecordOutcome::recorded && !stopped && status.rfind("short", 0) != 0 && status != "ok")
    complain("Recording results are not whole: " + status);  // a stop by the user is not a fault
  ui->record_toggle->value(0);
  // From where the recording left the position (the readouts keep its last sample's).
  app->show_scored_window();
  lock_controls(false);
  recording = false;
  if (close_when_recorded) {
    close_when_recorded = false;
    ui->info_window->hide();
    hide_main_window();
  }
}

void on_record(Fl_Widget*, void*) { record(); }
