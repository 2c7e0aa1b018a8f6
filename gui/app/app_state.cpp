/*
 * Reads the scoring protocol out of the window's controls and the stored position and step. Values
 * are taken from the controls at each call, so `ui` must be set first.
 */
#include "app/app_state.h"

#include <FL/Fl_Choice.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Value_Input.H>

#include <algorithm>

#include "analysis/protocol.h"
#include "app/globals.h"
#include "ui/main_ui.h"

AppState::AppState() : info_text(new Fl_Text_Buffer(0)) {}

// Entry 1 of the choice is relative and anything else index; choose_measure writes the same
// numbering.
Measure AppState::measure() const { return ui->measure->value() == 1 ? Measure::relative : Measure::index; }

void AppState::choose_measure(Measure m) { ui->measure->value(m == Measure::relative ? 1 : 0); }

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
