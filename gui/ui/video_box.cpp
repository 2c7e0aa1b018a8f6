#include "ui/video_box.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Value_Input.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/app_state.h"
#include "app/globals.h"
#include "analysis/circle_set.h"
#include "media/media_source.h"
#include "ui/main_ui.h"
#include "ui/region_control.h"

double fit_scale(int fw, int fh, int w, int h) {
  if (fw <= 0 || fh <= 0 || w <= 0 || h <= 0) return 1.0;
  return std::min(static_cast<double>(w) / fw, static_cast<double>(h) / fh);
}

void draw_frame(const std::uint8_t* image, int fw, int fh, int x, int y, int w, int h,
                std::vector<std::uint8_t>& scaled) {
  if (!image || fw <= 0 || fh <= 0) return;
  const double s = fit_scale(fw, fh, w, h);
  if (s == 1.0) {
    fl_draw_image(image, x, y, fw, fh, 3, 0);
    return;
  }
  const int vw = std::max(1, static_cast<int>(fw * s)), vh = std::max(1, static_cast<int>(fh * s));
  scaled.resize(static_cast<std::size_t>(vw) * vh * 3);
  std::uint8_t* out = scaled.data();
  for (int j = 0; j < vh; ++j) {
    const std::uint8_t* row = image + static_cast<std::size_t>(std::min(fh - 1, static_cast<int>(j / s))) * fw * 3;
    for (int i = 0; i < vw; ++i, out += 3) std::copy_n(row + std::min(fw - 1, static_cast<int>(i / s)) * 3, 3, out);
  }
  fl_draw_image(scaled.data(), x, y, vw, vh, 3, 0);
}

double VideoBox::scale() const { return fit_scale(media->width, media->height, w(), h()); }

void VideoBox::draw() {
  // Cleared first: a smaller frame must not leave the last one around it.
  fl_color(window() ? window()->color() : FL_BACKGROUND_COLOR);
  fl_rectf(x(), y(), w(), h());
  const int fw = media->width, fh = media->height;
  if (fw <= 0 || fh <= 0) return;
  // Frames are drawn scaled to fit the view, down or up (a small frame is
  // hard to place a circle on at its own size); the region and every number
  // stay in the video's own pixels.
  const double s = scale();
  const int vw = std::max(1, static_cast<int>(fw * s)), vh = std::max(1, static_cast<int>(fh * s));
  const std::uint8_t* image = ui->show_difference->value()
                                  ? (circle_set->difference.empty() ? nullptr : circle_set->difference.data())
                                  : (media->current.empty() ? nullptr : media->current.data());
  fl_push_clip(x(), y(), vw, vh);
  draw_frame(image, fw, fh, x(), y(), w(), h(), scaled_);
  fl_push_matrix();
  fl_translate(x(), y());
  fl_scale(s);
  fl_translate(ui->x0->value(), ui->y0->value());
  draw_boundary();
  fl_pop_matrix();
  // The further animals Record scores too, dashed.
  if (ui->boundary_toggle->value()) {
    fl_color(255, 140, 0);
    fl_line_style(FL_DASH, 2);
    for (const Circle& c : app->more_circles) {
      fl_push_matrix();
      fl_translate(x(), y());
      fl_scale(s);
      fl_begin_line();
      fl_circle(c.x0 + c.r, c.y0 + c.r, c.r);
      fl_end_line();
      fl_pop_matrix();
    }
    fl_line_style(0);
    // Several circles: each with the number its files get.
    if (!app->more_circles.empty()) {
      const std::vector<Circle> all = circles_to_record();
      fl_font(FL_HELVETICA_BOLD, 14);
      for (std::size_t n = 0; n < all.size(); ++n) {
        const std::string label = std::to_string(n + 1);
        const int lx = x() + static_cast<int>(all[n].x0 * s) + 3, ly = y() + static_cast<int>(all[n].y0 * s) + 15;
        fl_color(FL_BLACK);
        fl_draw(label.c_str(), lx + 1, ly + 1);
        fl_color(all[n] == current_circle() ? FL_WHITE : fl_rgb_color(255, 140, 0));
        fl_draw(label.c_str(), lx, ly);
      }
    }
  }
  fl_pop_clip();
}

int VideoBox::handle(int event) {
  if (event != FL_PUSH || !ui->x0->active() || media->width <= 0) return Fl_Box::handle(event);
  const double s = scale();
  const double r = ui->radius->value();
  const double cx = (Fl::event_x() - x()) / s, cy = (Fl::event_y() - y()) / s;
  if (put_circle_on_animal(cx, cy)) return 1;
  // X0 and Y0 are the top-left corner of the circle's square, whole pixels.
  ui->x0->value(std::max(0.0, std::round(cx - r)));
  ui->y0->value(std::max(0.0, std::round(cy - r)));
  ui->x0->do_callback();
  return 1;
}

void draw_boundary() {
  if (!ui->boundary_toggle->value()) return;
  const double r = ui->radius->value();
  // Not-a-number is never below the threshold: red, as the rule counts it.
  // The relative movement has a number only while Record has its scale.
  // While Record scores several circles, the window's is measured among them, in its place.
  std::size_t k = 0;
  if (circle_set->circles.size() > 1) {
    const std::vector<Circle> all = circles_to_record();
    k = static_cast<std::size_t>(std::find(all.begin(), all.end(), current_circle()) - all.begin());
    if (k >= circle_set->circles.size()) k = 0;
  }
  const MeasuredCircle* measured = circle_set->circles.empty() ? nullptr : &circle_set->circles[k];
  if (measured && measured->measure == app->measure() && ui->movement_threshold->value() > measured->movement_index)
    fl_color(0, 0, 255);
  else
    fl_color(255, 0, 0);
  fl_begin_line();
  fl_circle(r, r, r);
  fl_end_line();
}
