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
  // A source of its own, on a thread of its own: the window's frames stay
  // as they are, and the window answers (Cancel) meanwhile.
  MediaSource own;
  own.decode_ahead = media->decode_ahead;
  media_open(own, media->file.c_str());
  if (own.status < 0 || own.frame_bytes != media->frame_bytes) {
    complain("No animal found: cannot read " + media->file + " again: " + own.failure.message());
    return;
  }
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const Protocol protocol = app->scoring_protocol();
  LocateProgress progress;
  FoundAnimals found;
  const bool finished = run_busy(
      "Finding the animal in the video before the scored window...",
      [&] { found = locate_animals(own, protocol, 1, cores, &progress); }, progress.looked, progress.frames,
      progress.stop);
  if (!finished) return;  // cancelled: the circle stays where it was
  if (!found.animals.empty()) {
    const Circle& c = found.animals[0].circle;
    ui->x0->value(c.x0);
    ui->y0->value(c.y0);
    ui->radius->value(c.r);
    on_region_change(nullptr, nullptr);
  }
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
