#include "ui/video_box.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Value_Output.H>
#include <FL/fl_draw.H>

#include "app/globals.h"
#include "media/media_source.h"
#include "ui/main_ui.h"

void VideoBox::draw() {
  const int w = media->width, h = media->height;
  fl_push_clip(x(), y(), w, h);
  fl_push_matrix();
  fl_translate(x(), y());
  fl_translate(ui->x0->value(), ui->y0->value());
  const std::vector<std::uint8_t>& image = ui->show_difference->value() ? media->difference : media->current;
  if (!image.empty() && w > 0 && h > 0) fl_draw_image(image.data(), x(), y(), w, h, 3, 0);
  if (w > 0 && h > 0) draw_boundary();  // an empty clip would still let the outline through
  fl_pop_matrix();
  fl_pop_clip();
}

void draw_boundary() {
  if (!ui->boundary_toggle->value()) return;
  const double r = ui->radius->value();
  // Not-a-number is never below the threshold: red, as the rule counts it.
  if (ui->movement_threshold->value() > media->movement_index)
    fl_color(0, 0, 255);
  else
    fl_color(255, 0, 0);
  fl_begin_line();
  fl_circle(r, r, r);
  fl_end_line();
}
