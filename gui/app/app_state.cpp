/*
 * Translates between the window's controls and the protocol that scoring runs by. One threshold
 * field serves every measure, so threshold_shown records whose value it holds, and
 * scoring_protocol reads the controls afresh on each call.
 */
#include "app/app_state.h"

#include <FL/Fl_Choice.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Value_Input.H>

#include <algorithm>

#include "analysis/protocol.h"
#include "app/globals.h"
#include "ui/main_ui.h"
#include "ui/callbacks.h"

AppState::AppState() : info_text(new Fl_Text_Buffer(0)) {}

// The choice's items are the measures in their table's order.
Measure AppState::measure() const {
  // Fl_Choice gives -1 while nothing is picked; the first measure then stands in, so the table
  // must not be empty.
  const std::vector<Measure>& all = all_measures();
  const int at = ui->measure->value();
  return at >= 0 && static_cast<std::size_t>(at) < all.size() ? all[static_cast<std::size_t>(at)] : all.front();
}

void AppState::choose_measure(Measure m, bool field_is_its) {
  const std::vector<Measure>& all = all_measures();
  ui->measure->value(static_cast<int>(std::find(all.begin(), all.end(), m) - all.begin()));
  // The old measure's value is stored before the field is overwritten; choosing the measure
  // already shown leaves a typed value alone.
  if (!field_is_its && m != threshold_shown) {
    kept_thresholds[threshold_shown] = ui->movement_threshold->value();
    const auto kept = kept_thresholds.find(m);
    ui->movement_threshold->value(kept != kept_thresholds.end() ? kept->second : default_movement_threshold(m));
  }
  threshold_shown = m;
  show_measure();
}

Protocol AppState::scoring_protocol() const {
  Protocol p;
  p.step = step;
  p.thresholds = Thresholds{ui->movement_threshold->value(), ui->length_threshold->value()};
  p.measure = measure();
  p.start = position;
  // As typed, Enter or not; in range whatever the field shows meanwhile.
  p.skip = std::clamp(ui->skip->value(), kSkipSetting.low, kSkipSetting.high);
  p.span = std::clamp(ui->span->value(), kSpanSetting.low, kSpanSetting.high);
  return p;
}
