/*
 * Builds the information window once, hidden, and lets two callbacks show and hide it. They reach
 * it through the global ui, so that must be set before either one runs.
 */
#include "ui/info_window.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Text_Display.H>
#include <FL/Fl_Window.H>

#include "app/globals.h"
#include "ui/callbacks.h"
#include "ui/main_ui.h"

void build_info_window(MainUi& m) {
  m.info_window = new Fl_Window(395, 587, "Kavrel Information");
  m.info_window->user_data(&m);
  (new Fl_Button(165, 556, 64, 24, "Close"))->callback(on_close);
  m.info_display = new Fl_Text_Display(5, 5, 385, 545);
  m.info_display->box(FL_UP_FRAME);
  m.info_window->set_modal();
  m.info_window->end();
}

void on_information(Fl_Widget*, void*) { ui->info_window->show(); }

void on_close(Fl_Widget*, void*) { ui->info_window->hide(); }
