#include "ui/region_control.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Value_Input.H>

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>

#include "analysis/protocol.h"
#include "app/app_state.h"
#include "app/globals.h"
#include "analysis/circle_set.h"
#include "media/media_source.h"
#include "scoring/locating.h"
#include "system/paths.h"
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
  ChangeMap seen;
  const bool finished = run_busy(
      "Finding the animal in the video before the scored window...",
      [&] { found = locate_animals(own, protocol, 1, cores, &progress, &seen); }, progress.looked, progress.frames,
      progress.stop);
  if (!finished) return;  // cancelled: the circle stays where it was
  // More than one animal swims here: each gets a circle, the window's goes
  // on the one nearest it, and a click on another moves it there.
  if (found.animals.empty() && found.regions > 1 && found.regions <= kMaxAnimals) {
    const FoundAnimals several = find_animals(seen, found.regions);
    if (!several.animals.empty()) found = several;
  }
  app->animals.clear();
  app->more_circles.clear();
  if (!found.animals.empty()) {
    const Circle now = current_circle();
    const auto distance = [&](const Circle& c) {
      return std::hypot(c.x0 + c.r - now.x0 - now.r, c.y0 + c.r - now.y0 - now.r);
    };
    std::size_t nearest = 0;
    for (std::size_t k = 0; k < found.animals.size(); ++k) {
      app->animals.push_back(found.animals[k].circle);
      if (distance(found.animals[k].circle) < distance(found.animals[nearest].circle)) nearest = k;
    }
    put_circle(app->animals[nearest]);
  }
  if (app->animals.size() > 1) {
    char text[400];
    std::snprintf(text, sizeof text,
                  "Found %zu animals. The circle is on the one nearest where it was; a click on another animal puts "
                  "it there. Record every animal, each into files of its own (%s_c1_MI.txt, %s_c2_MI.txt, ...), as "
                  "kavrel-score does with one --circle for each? Cancel records the circle's animal only.",
                  app->animals.size(), file_name_of(app->video).c_str(), file_name_of(app->video).c_str());
    if (ask(text, "Record every one")) set_more_circles();
    ui->video_box->redraw();
  }
  if (found.animals.empty()) complain("No animal found: " + found.status + ". Place the circle by hand.");
}

void put_circle(const Circle& c) {
  ui->x0->value(c.x0);
  ui->y0->value(c.y0);
  ui->radius->value(c.r);
  on_region_change(nullptr, nullptr);
}

std::vector<Circle> circles_to_record() {
  std::vector<Circle> all{current_circle()};
  all.insert(all.end(), app->more_circles.begin(), app->more_circles.end());
  std::stable_sort(all.begin(), all.end(), [](const Circle& a, const Circle& b) {
    return a.x0 + a.r != b.x0 + b.r ? a.x0 + a.r < b.x0 + b.r : a.y0 + a.r < b.y0 + b.r;
  });
  return all;
}

void set_more_circles() {
  const Circle first = current_circle();
  app->more_circles.clear();
  for (const Circle& c : app->animals)
    if (c != first) app->more_circles.push_back(c);
}

bool put_circle_on_animal(double x, double y) {
  for (const Circle& c : app->animals) {
    if (std::hypot(x - c.x0 - c.r, y - c.y0 - c.r) > c.r) continue;
    const bool every_one = !app->more_circles.empty();
    put_circle(c);
    if (every_one) set_more_circles();  // the others stay recorded beside it
    return true;
  }
  return false;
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
