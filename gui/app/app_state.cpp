#include "app/app_state.h"

#include <FL/Fl_Text_Buffer.H>

AppState::AppState() : info_text(new Fl_Text_Buffer(0)) {}
