/*
 * Keeps the movement traces of the last recording or scoring and shows one at a time in a single
 * window, made at the first call and reused after. show_traces replaces the whole list, computes
 * each plot once and ends in show_trace_of, which moves the index of the trace on show and asks
 * for a redraw. Drawing, saving and the accessors all reach the current trace through that same
 * index, so they agree on which circle is meant.
 */
#include "ui/trace_window.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/number_format.h"
#include "app/globals.h"
#include "app/settings.h"
#include "ui/main_ui.h"
#include "analysis/protocol.h"
#include "scoring/result_file.h"
#include "scoring/svg_plot.h"
#include "ui/chooser.h"

namespace {

// The trace is computed once, when the entry is made, and is all that drawing needs. Samples and
// protocol stay beside it because saving builds the SVG from them.
struct Shown {
  std::string name;
  std::vector<MovementSample> samples;
  Protocol protocol;
  MovementTrace trace;
};
// Every trace on offer (a video's circles), and which shows.
struct Offered {
  std::vector<Shown> traces;
  std::size_t at = 0;
};
Offered& offered() {
  static Offered o;
  return o;
}
// Gives an empty entry while nothing is on offer, so callers need no check of their own. The
// reference into the list holds only until show_traces next clears it.
Shown& shown() {
  static Shown none;
  Offered& o = offered();
  return o.at < o.traces.size() ? o.traces[o.at] : none;
}

// The plot, with the SVG's margins and colours.
class TraceView : public Fl_Widget {
 public:
  TraceView(int x, int y, int w, int h) : Fl_Widget(x, y, w, h) {}
  void draw() override {
    const MovementTrace& t = shown().trace;
    constexpr int kLeft = 60, kRight = 20, kTop = 34, kBottom = 40;
    fl_color(FL_WHITE);
    fl_rectf(x(), y(), w(), h());
    const int left = x() + kLeft, right = x() + w() - kRight, top = y() + kTop, bottom = y() + h() - kBottom;
    // Seconds to pixels across the plot's inside. In a view 820 wide at x 0, left is 60 and right
    // 800, so with a span of 300 s, 150 s falls at 60 + 370 = 430.
    const auto px = [&](double s) { return left + static_cast<int>(std::lround(s / t.span * (right - left))); };
    // Subtracted from the bottom because y grows downwards on the screen: an index of 0 lies on
    // the lower edge, t.top on the upper one.
    const auto py = [&](double v) { return bottom - static_cast<int>(std::lround(v / t.top * (bottom - top))); };
    fl_color(fl_rgb_color(0x9f, 0xd4, 0xa3));
    // Drawn before the curve so that the curve stays visible over the bands. A stretch narrower
    // than a pixel still gets one.
    for (const auto& [from, to] : t.immobile) fl_rectf(px(from), top, std::max(1, px(to) - px(from)), bottom - top);
    fl_color(fl_rgb_color(0x33, 0x33, 0x33));
    fl_begin_line();
    for (const auto& [s, v] : t.points) fl_vertex(px(s), py(v));
    fl_end_line();
    fl_color(fl_rgb_color(0xc0, 0x39, 0x2b));
    // Set after the colour, since on Windows FLTK's colour change resets the line style; put back
    // to 0 below so that later drawing is not dashed.
    fl_line_style(FL_DASH, 2);
    fl_line(left, py(t.threshold), right, py(t.threshold));
    fl_line_style(0);
    fl_color(FL_BLACK);
    fl_rect(left, top, right - left, bottom - top);
    fl_font(FL_HELVETICA, 11);
    for (int s = 0; s <= static_cast<int>(t.span); s += 30) {
      const std::string label = std::to_string(s);
      fl_line(px(s), bottom, px(s), bottom + 4);
      fl_draw(label.c_str(), px(s) - static_cast<int>(fl_width(label.c_str()) / 2), bottom + 16);
    }
    // Rounded to one decimal: 12.34 becomes 123.4, then 123, then 12.3.
    const std::string top_label = format_double(std::round(t.top * 10) / 10);
    fl_draw(top_label.c_str(), left - 6 - static_cast<int>(fl_width(top_label.c_str())), top + 4);
    fl_draw("0", left - 12, bottom + 4);
    fl_draw("Record time (s)", (left + right) / 2 - 40, bottom + 32);
    fl_font(FL_HELVETICA, 13);
    fl_draw(t.title.c_str(), left, y() + 20);
  }
};

// All three are null until the first show_traces, and are set together there.
Fl_Double_Window* window = nullptr;
Fl_Box* note_box = nullptr;
Fl_Choice* circle_choice = nullptr;

void on_save_trace(Fl_Widget*, void*) { save_trace(); }
void on_circle_chosen(Fl_Widget*, void*) { show_trace_of(static_cast<std::size_t>(circle_choice->value())); }

// Whole on the main window's screen, title bar and all: beside the main
// window where there is room, over its right part otherwise.
void place_beside_main_window(Fl_Window& w) {
  const Fl_Window& main = *ui->main_window;
  int sx = 0, sy = 0, sw = 0, sh = 0;
  Fl::screen_work_area(sx, sy, sw, sh, main.x() + main.w() / 2, main.y() + main.h() / 2);
  constexpr int kTitleBar = 40;  // what a window manager adds above and around
  // With the main window at x 100 and 900 wide, this one goes to 1010 on a 1920 wide screen; on a
  // 1366 wide one it is held back to 546 and overlaps.
  const int x = std::min(main.x() + main.w() + 10, sx + sw - w.w());
  const int y = std::min(main.y(), sy + sh - w.h() - kTitleBar);
  // The lower bounds come last, so a window too large for the screen keeps its top left corner on
  // it.
  w.position(std::max(sx, x), std::max(sy + kTitleBar / 2, y));
}

}  // namespace

void show_trace(const std::string& name, const std::vector<MovementSample>& samples, const Protocol& protocol,
                const std::string& note) {
  show_traces({name}, {samples}, {protocol}, note);
}

void show_traces(const std::vector<std::string>& names, const std::vector<std::vector<MovementSample>>& samples,
                 const std::vector<Protocol>& protocols, const std::string& note) {
  Offered& o = offered();
  o.traces.clear();
  // Stops at the shortest of the three lists, so an entry lacking its samples or protocol is left
  // out.
  for (std::size_t k = 0; k < names.size() && k < samples.size() && k < protocols.size(); ++k)
    o.traces.push_back(Shown{names[k], samples[k], protocols[k], movement_trace(names[k], samples[k], protocols[k])});
  o.at = 0;
  if (!window) {
    // With no current group the new window is a top-level one, not a child of whatever group is
    // being built; the former group is restored afterwards.
    Fl_Group* current = Fl_Group::current();
    Fl_Group::current(nullptr);
    window = new Fl_Double_Window(820, 460, "Kavrel Movement Index");
    new TraceView(0, 0, 820, 420);
    Fl_Button* save = new Fl_Button(690, 426, 120, 26, "Save as SVG");
    save->callback(on_save_trace);
    save->clear_visible_focus();
    circle_choice = new Fl_Choice(60, 426, 60, 26, "Circle");
    circle_choice->callback(on_circle_chosen);
    circle_choice->clear_visible_focus();
    note_box = new Fl_Box(10, 426, 670, 26);
    // Two lines: a recording's note names three files and its status (all of it in the tooltip).
    note_box->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP | FL_ALIGN_WRAP);
    note_box->labelsize(10);
    window->end();
    Fl_Group::current(current);
  }
  // Several circles: a choice of whose trace shows, before the note.
  circle_choice->clear();
  // Labels count from 1, indices from 0: the item "2" is trace 1.
  for (std::size_t k = 0; k < o.traces.size(); ++k) circle_choice->add(std::to_string(k + 1).c_str());
  if (o.traces.size() > 1) {
    circle_choice->value(0);
    circle_choice->show();
    // Starts past the choice, which ends at 120. Both layouts end at 680, short of the Save button
    // at 690.
    note_box->resize(130, 426, 550, 26);
  } else {
    circle_choice->hide();
    note_box->resize(10, 426, 670, 26);
  }
  note_box->copy_label(note.c_str());
  note_box->copy_tooltip(note.c_str());
  show_trace_of(0);
  // Placed only while hidden, so a window already open stays where the person moved it.
  if (!window->shown()) place_beside_main_window(*window);
  window->show();
}

std::size_t shown_trace_index() { return offered().at; }

void show_trace_of(std::size_t k) {
  Offered& o = offered();
  // An index out of range, an empty list or a window not yet made changes nothing.
  if (k >= o.traces.size() || !window) return;
  o.at = k;
  if (circle_choice->visible()) circle_choice->value(static_cast<int>(k));
  window->copy_label(("Kavrel Movement Index: " + o.traces[k].name).c_str());
  window->redraw();
}

Fl_Double_Window* trace_window() { return window; }

const MovementTrace& shown_trace() { return shown().trace; }

std::string trace_note() { return note_box && note_box->label() ? note_box->label() : ""; }

void save_trace() {
  const Shown& s = shown();
  // Proposed beside the results it shows, in whatever folder the window works.
  const char* chosen = choose_new_file("Save Movement Index Plot", "*.svg", chooser_start(s.name + "_MI.svg").c_str(), 0);
  if (!chosen) return;
  ResultFile f;
  f.open(chosen);
  f.write(movement_plot_svg(s.name, s.samples, s.protocol));
  if (!f.commit()) complain("Plot not saved: " + f.error().message());
}
