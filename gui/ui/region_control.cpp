#include "ui/region_control.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Value_Input.H>

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <thread>

#include "app/app_state.h"
#include "app/globals.h"
#include "analysis/circle_set.h"
#include "media/media_source.h"
#include "scoring/locating.h"
#include "ui/chooser.h"
#include "ui/readouts.h"
#include "ui/callbacks.h"
#include "ui/main_ui.h"
#include "ui/video_box.h"

Circle current_circle() { return Circle{ui->x0->value(), ui->y0->value(), ui->radius->value()}; }

void build_region() {
  if (circle_set->width != media->width || circle_set->height != media->height)
    make_circle_set(*circle_set, media->width, media->height, current_circle(), media->whole_frame);
  else
    set_first_circle(*circle_set, current_circle());
  // The moved circle is measured on the frames on show, as its colour and
  // the movement index shown say.
  if (media->detector && media->frame_time >= 0 && circle_set->width == media->width)
    measure_circles(*circle_set, media->current.data(), media->previous.data());
  show_circle_note();
  show_movement_index();
}

void on_find_animal(Fl_Widget*, void*) {
  if (!media->detector) {
    complain("No animal found: no video is open. Open File first.");
    return;
  }
  fl_cursor(FL_CURSOR_WAIT);
  Fl::flush();
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const FoundAnimals found = locate_animals(*media, app->scoring_protocol(), 1, cores);
  fl_cursor(FL_CURSOR_DEFAULT);
  if (!found.animals.empty()) {
    const Circle& c = found.animals[0].circle;
    ui->x0->value(c.x0);
    ui->y0->value(c.y0);
    ui->radius->value(c.r);
    on_region_change(nullptr, nullptr);
  }
  show_at_position();  // finding moved the frames
  if (found.animals.empty()) complain("No animal found: " + found.status + ". Place the circle by hand.");
}

void show_circle_note() {
  // A circle with no pixel in the frame is invisible: say so at once, not only when Record refuses it.
  const bool outside = media->detector && media->width > 0 && circle_set->region_count() <= 0;
  ui->circle_note->copy_label(outside ? "outside the frame" : "");
}

namespace {
void keep_in_range(Fl_Valuator* v) { v->value(v->clamp(v->value())); }
}  // namespace

void on_number_typed(Fl_Widget* w, void*) {
  if (Fl_Valuator* v = dynamic_cast<Fl_Valuator*>(w)) keep_in_range(v);
}

void on_region_change(Fl_Widget*, void*) {
  for (Fl_Valuator* v : {static_cast<Fl_Valuator*>(ui->x0), static_cast<Fl_Valuator*>(ui->y0),
                         static_cast<Fl_Valuator*>(ui->radius)})
    keep_in_range(v);
  build_region();
  ui->video_box->redraw();
}
