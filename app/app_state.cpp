/*
 * Creates the info text buffer and fills it during construction.
 */
#include "app/app_state.h"

#include <FL/Fl_Text_Buffer.H>

#include "ui/info_text.h"

AppState::AppState() : info_text(new Fl_Text_Buffer(0)) { fill_info_text(*this); }
