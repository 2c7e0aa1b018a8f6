#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Progress.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <initializer_list>
#include <cstdio>
#include <memory>
#include <thread>

#include "ui/chooser.h"

namespace {

// Placed beside the pointer, never under it: the click that raised a
// message (a double click's second) must not answer it unread.
void place_away_from_pointer(Fl_Window& w) {
  int px = 0, py = 0, sx = 0, sy = 0, sw = 0, sh = 0;
  Fl::get_mouse(px, py);
  Fl::screen_work_area(sx, sy, sw, sh, px, py);
  constexpr int kGap = 40;
  // Centred on the pointer, then kept within the work area: with px = 100, a 460 wide window and
  // sx = 0, the -130 becomes 0. The outer max lets the left edge win when the window is wider than
  // the screen.
  const int x = std::max(sx, std::min(px - w.w() / 2, sx + sw - w.w()));
  int y = py + kGap;
  if (y + w.h() > sy + sh) y = py - kGap - w.h();
  w.position(x, std::max(sy, y));
}

// A button's answer is its number (its argument; Cancel's is 0), kept
// where its window's user data points.
void answer(Fl_Widget* w, long number) {
  *static_cast<int*>(w->window()->user_data()) = static_cast<int>(number);
  w->window()->hide();
}

// A modal message with `cancel` (Enter and Escape answer it: the answer
// that changes nothing) and the `answers` left of it, in their order.
// Returns the number of the one pressed from 1, or 0.
int dialog(const char* message, const char* cancel, std::initializer_list<const char*> answers) {
  constexpr int kWidth = 460, kMargin = 14, kButtonW = 110, kButtonH = 26;
  fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
  int tw = kWidth - 2 * kMargin, th = 0;
  fl_measure(message, tw, th);
  const int h = th + 3 * kMargin + kButtonH, by = h - kMargin - kButtonH;
  const std::unique_ptr<Fl_Window> w(new Fl_Window(kWidth, h, answers.size() ? "Kavrel: question" : "Kavrel"));
  Fl_Box* text = new Fl_Box(kMargin, kMargin, kWidth - 2 * kMargin, th);
  text->copy_label(message);
  text->align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
  int chosen = 0;
  Fl_Button* keep = new Fl_Return_Button(kWidth - kMargin - kButtonW, by, kButtonW, kButtonH, cancel);
  keep->callback(answer, 0L);
  const int n = static_cast<int>(answers.size());
  int k = 0;
  for (const char* label : answers) {
    ++k;
    Fl_Button* act = new Fl_Button(kWidth - (n - k + 2) * (kMargin + kButtonW), by, kButtonW, kButtonH, label);
    act->callback(answer, static_cast<long>(k));
  }
  w->end();
  w->set_modal();
  w->callback([](Fl_Widget* win, void*) { win->hide(); }, &chosen);  // Escape and the close box: no
  place_away_from_pointer(*w);
  w->show();
  while (w->shown()) Fl::wait();
  return chosen;
}

void alert_box(const char* message) { dialog(message, "Close", {}); }
bool question_box(const char* message, const char* yes) { return dialog(message, "Cancel", {yes}) == 1; }
int choice_box(const char* message, const char* first, const char* second) {
  return dialog(message, "Cancel", {first, second});
}

}  // namespace

Alert show_alert = alert_box;
Question ask = question_box;
Alert alert_dialog = alert_box;
Question question_dialog = question_box;
Choice ask_which = choice_box;
Choice choice_dialog = choice_box;

std::function<void()> while_busy;

namespace {
int* busy_cancelled = nullptr;  // the busy window's Cancel, while it is up
}  // namespace

bool busy() { return busy_cancelled != nullptr; }
void cancel_busy() {
  if (busy_cancelled) *busy_cancelled = 1;
}

bool run_busy(const char* what, const std::function<void()>& work, const std::atomic<int>& done,
              const std::atomic<int>& total, std::atomic<bool>& stop) {
  constexpr int kWidth = 360, kMargin = 14, kButtonW = 110, kButtonH = 26;
  // As tall as its text needs: a long one wraps rather than being cut off.
  fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
  int tw = kWidth - 2 * kMargin, th = 0;
  fl_measure(what, tw, th);
  th = std::max(th, 20);
  const std::unique_ptr<Fl_Window> w(new Fl_Window(kWidth, 3 * kMargin + th + 18 + kButtonH + kMargin, "Kavrel"));
  Fl_Box* text = new Fl_Box(kMargin, kMargin, kWidth - 2 * kMargin, th, what);
  text->align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
  Fl_Progress* bar = new Fl_Progress(kMargin, 2 * kMargin + th, kWidth - 2 * kMargin, 18);
  bar->minimum(0);
  bar->maximum(1);
  bar->selection_color(FL_BLUE);
  // Cancel stops the work; the window stays up (and takes the clicks) until it has ended.
  int cancelled = 0;
  const auto on_cancel = [](Fl_Widget*, void* flag) { *static_cast<int*>(flag) = 1; };
  Fl_Button* cancel = new Fl_Button(kWidth - kMargin - kButtonW, w->h() - kMargin - kButtonH, kButtonW, kButtonH, "Cancel");
  cancel->callback(on_cancel, &cancelled);
  w->end();
  w->set_modal();
  w->callback(on_cancel, &cancelled);  // Escape and the close box
  place_away_from_pointer(*w);
  w->show();
  std::atomic<bool> finished{false};
  busy_cancelled = &cancelled;
  std::thread worker([&] {
    work();
    finished = true;
  });
  if (while_busy) while_busy();
  while (!finished) {
    if (cancelled) {
      stop = true;
      cancel->deactivate();
    }
    const int of = total.load();
    bar->value(of > 0 ? static_cast<float>(done.load()) / static_cast<float>(of) : 0.0f);
    Fl::wait(0.05);
  }
  worker.join();
  busy_cancelled = nullptr;
  w->hide();
  Fl::flush();
  return !cancelled && !stop;
}

void complain(const std::string& what) {
  std::fprintf(stderr, "kavrel: %s\n", what.c_str());
  show_alert(what.c_str());
}
