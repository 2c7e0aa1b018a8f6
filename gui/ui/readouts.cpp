#include "ui/readouts.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Value_Input.H>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "analysis/protocol.h"
#include "app/app_state.h"
#include "app/globals.h"
#include "analysis/circle_set.h"
#include "analysis/number_format.h"
#include "scoring/recording.h"
#include "media/media_source.h"
#include "ui/callbacks.h"
#include "ui/main_ui.h"
#include "ui/video_box.h"

namespace {
// "%d : %2.1f": rounded to the tenth once, then split, so that 119.99 s
// reads "2 : 0.0", never "1 : 60.0". Negative times keep their sign in the seconds.
void show_clock(Fl_Output* out, double seconds, int* minutes_out = nullptr, double* rest_out = nullptr) {
  // For 95.26 s this gives 953 tenths: 1 minute and a rest of 353 tenths, shown as "1 : 35.3".
  const long long tenths = std::llround(seconds * 10.0);
  const int minutes = static_cast<int>(tenths / 600);
  const double rest = static_cast<double>(tenths % 600) / 10.0;
  char text[64];
  std::snprintf(text, sizeof text, "%d : %2.1f", minutes, rest);
  out->value(text);
  if (minutes_out) *minutes_out = minutes;
  if (rest_out) *rest_out = rest;
}
}  // namespace

void AppState::show_position() {
  show_clock(ui->position_text, position, &minutes, &seconds);
  // Not over minutes:seconds being typed: the clock beside it shows the position.
  if (!(Fl::focus() == &ui->video_time->input && std::strchr(ui->video_time->input.value(), ':')))
    ui->video_time->value(position);
  // What Record would score from here; not while it records (every sample
  // moves the position, and no second one starts).
  if (!ui->record_toggle->value()) show_scored_window();
}

void on_protocol_change(Fl_Widget* w, void*) {
  // The typed number is brought into its control's range first, so the window text follows the
  // clamped value.
  on_number_typed(w, nullptr);
  app->show_scored_window();
}

// The Movement Threshold's step and range are its measure's: a share of
// the animal's swimming past 2 judges nothing.
void show_measure() {
  const MeasureDescription& d = describe(app->measure());
  ui->movement_threshold->step(d.step);
  ui->movement_threshold->range(d.movement_threshold.low, d.movement_threshold.high);
}

void on_measure_change(Fl_Widget*, void*) {
  app->choose_measure(app->measure());
  // The readout shows the chosen measure's number at the position.
  if (media->detector) show_at_position();
  ui->video_box->redraw();
}

void AppState::show_scored_window() {
  char text[120] = "";
  if (media && media->detector) {
    const Protocol protocol = scoring_protocol();
    // With position 10, skip 120 and span 240 the window is 130 to 370 s. It counts as whole only
    // while 370 is below the sampling end; otherwise the text ends at the video's length and says
    // "(short)".
    const double from = position + protocol.skip, end = sampling_end(*media, protocol.step);
    const bool whole = from + protocol.span < end;
    if (from < media->length)
      std::snprintf(text, sizeof text, "will score %.1f\u2013%.1f s%s", from,
                    whole ? from + protocol.span : media->length, whole ? "" : " (short)");
    else
      std::snprintf(text, sizeof text, "nothing to score from here");
  }
  ui->scored_window->copy_label(text);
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

void show_movement_index() {
  const double mi = circle_set->movement_index();
  // The chosen measure's number, named; the relative movement's only with its scale.
  const MeasureDescription& measure = describe(app->measure());
  const bool measured = !circle_set->circles.empty() && circle_set->circles[0].measure == app->measure();
  ui->movement_index->label(measure.readout);
  const std::string unscaled = "No " + std::string(measure.title) +
                               " yet: Record takes its scale from the animal's swimming before the window, then it "
                               "shows here";
  ui->movement_index->copy_tooltip(!measured && measure.scaled_by_swimming ? unscaled.c_str() : nullptr);
  ui->movement_index->value(media->detector && circle_set->region_count() > 0 && std::isfinite(mi) && measured
                                ? format_fixed(mi, measure.decimals + 1).c_str()
                                : "");
}

void show_readout_source(const std::string& file, const std::string& status, const std::string& detail) {
  // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is
  // kept.
  std::string name = file.substr(file.find_last_of("/\\") + 1);
  std::string text = "of " + name + (status == "ok" ? "" : " (" + status + ")");
  ui->readout_source->copy_label(text.c_str());
  ui->readout_source->labelcolor(status == "ok" ? FL_FOREGROUND_COLOR : FL_RED);
  ui->readout_source->copy_tooltip(detail.empty() ? ("of " + file).c_str() : detail.c_str());
  ui->readout_source->redraw_label();
}

void clear_readouts() {
  ui->record_time->value("");
  ui->record_clock->value("");
  ui->immobility_time->value("");
  ui->readout_source->copy_label("");
  ui->readout_source->copy_tooltip("");
}
