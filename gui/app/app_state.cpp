#include "app/app_state.h"

#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Value_Input.H>

#include "app/globals.h"
#include "ui/main_ui.h"

AppState::AppState() : info_text(new Fl_Text_Buffer(0)) {}

Protocol AppState::scoring_protocol() const {
  Protocol p = protocol.with(Thresholds{ui->movement_threshold->value(), ui->length_threshold->value()});
  p.start = position;
  return p;
}
