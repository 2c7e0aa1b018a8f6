#include "ui/region_control.h"

#include <FL/Fl_Value_Output.H>

#include "app/globals.h"
#include "media/media_source.h"
#include "ui/callbacks.h"
#include "ui/main_ui.h"
#include "ui/video_box.h"

Circle current_circle() { return Circle{ui->x0->value(), ui->y0->value(), ui->radius->value()}; }

void build_region(MediaSource& m) { make_region_lists(m, current_circle()); }

void on_region_change(Fl_Widget*, void*) {
  build_region(*media);
  ui->video_box->redraw();
}
