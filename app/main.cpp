/*
 * Starts the media layer, builds the window, media source and state, then runs FLTK's event loop
 * until the windows close.
 */
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>

#include "app/app_state.h"
#include "app/globals.h"
#include "app/platform.h"
#include "media/media_source.h"
#include "ui/main_ui.h"

int main(int, char**) {
  platform::media_init();
  ui = make_window();
  media = new MediaSource;
  app = new AppState;
  Fl::visual(FL_RGB);
  ui->main_window->show();
  Fl::run();
  platform::media_shutdown();
  return 0;
}
