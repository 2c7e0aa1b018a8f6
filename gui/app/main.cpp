/*
 * start_up comes first because it sets `ui`, used below; settings are saved after the event loop,
 * from the widgets' values.
 */
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>

#include "app/globals.h"
#include "app/settings.h"
#include "app/start.h"
#include "system/platform.h"
#include "ui/callbacks.h"
#include "ui/main_ui.h"

int main(int argc, char** argv) {
  start_up();
  Fl::visual(FL_RGB);
  ui->main_window->show();
  if (argc > 1) open_from_command_line(argv[1]);
  Fl::run();
  save_settings();
  platform::media_shutdown();
  return 0;
}
