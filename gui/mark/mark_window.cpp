/*
 * Plays a video in a window while a person marks the stretches in which the animal is immobile,
 * and saves those marks. Keys reach MarkWindow::handle, which calls the play, seek, speed and mark
 * methods; these all take the video time from now(). While playing, that time is worked out from a
 * clock and an origin, and a timer calls tick() to show the frame it has reached. Each new
 * position goes through show_frame, which fetches the frame into media_, rewrites the labels and
 * has the view and the bar redrawn. Finished marks go through save_marks, whose outcome appears in
 * the status line. At the end, open_mark_window and close_mark_window keep a single window for the
 * rest of the program.
 */
#include "mark/mark_window.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "analysis/number_format.h"
#include "system/paths.h"
#include "ui/chooser.h"
#include "ui/video_box.h"

namespace {

constexpr double kSlowest = 0.125, kFastest = 8;

// A steady clock, so setting the computer's time during playing does not make the video jump.
double steady_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string seconds_text(double t) { return format_fixed(t, 1) + " s"; }

// Declared ahead because the destructor and play() name it before its body, which needs the whole
// class.
void on_tick(void* data);

}  // namespace

// The frame on show, scaled to fit the view.
class FrameView : public Fl_Widget {
 public:
  FrameView(int x, int y, int w, int h, const MediaSource& media) : Fl_Widget(x, y, w, h), media_(media) {}
  void draw() override {
    fl_color(FL_BLACK);
    fl_rectf(x(), y(), w(), h());
    // Centred: a small video sits in the middle of the view.
    const double s = fit_scale(media_.width, media_.height, w(), h());
    // Half of what the scaled video leaves free: at a scale of 0.5 a 1280 x 480 video covers 640 x
    // 240 of a 640 x 480 view, so dx is 0 and dy is 120. Never negative, so the frame starts
    // inside the view.
    const int dx = std::max(0, (w() - static_cast<int>(media_.width * s)) / 2);
    const int dy = std::max(0, (h() - static_cast<int>(media_.height * s)) / 2);
    draw_frame(media_.current.empty() ? nullptr : media_.current.data(), media_.width, media_.height, x() + dx,
               y() + dy, w(), h(), scaled_);
  }

 private:
  const MediaSource& media_;
  std::vector<std::uint8_t> scaled_;  // kept: no allocation per frame
};

// The whole video as a bar: the scored window white, the marks dark, the
// mark being made orange and growing, the frame on show a red line. A
// click on a mark offers to remove it; anywhere else it moves there.
class MarksBar : public Fl_Widget {
 public:
  MarksBar(int x, int y, int w, int h, MarkWindow& window) : Fl_Widget(x, y, w, h), window_(window) {}

  void draw() override {
    const double length = window_.source().length;
    // The background is cleared first, or labels drawn earlier would show through below the bar.
    fl_color(window()->color());
    fl_rectf(x(), y(), w(), h());
    fl_color(fl_rgb_color(0xcc, 0xcc, 0xcc));
    fl_rectf(x(), y(), w(), kBar);
    // px() divides by the length, so nothing placed by time is drawn for a video without one. What
    // is painted later covers what came before: window, marks, open mark, then the red line.
    if (length > 0) {
      fl_color(FL_WHITE);
      span(window_.window_start(), window_.window_end());
      fl_color(fl_rgb_color(0x1f, 0x3b, 0x73));
      for (const Interval& m : window_.marks().marks()) span(m.start, m.end);
      if (window_.marks().marking()) {
        fl_color(fl_rgb_color(0xe6, 0x7e, 0x22));
        // Sorted, since span() takes the earlier time first and now() need not lie after the
        // mark's beginning.
        span(std::min(window_.marks().begun_at(), window_.now()), std::max(window_.marks().begun_at(), window_.now()));
      }
      fl_color(FL_RED);
      const int at = px(window_.shown_time());
      fl_line(at, y(), at, y() + kBar - 1);
      // A tick each minute, labelled.
      fl_color(FL_BLACK);
      fl_font(FL_HELVETICA, 10);
      for (int m = 0; m * 60 <= length; ++m) {
        const int tx = px(m * 60.0);
        fl_line(tx, y() + kBar, tx, y() + kBar + 3);
        const std::string text = std::to_string(m * 60) + " s";
        const int tw = static_cast<int>(fl_width(text.c_str()));
        // Centred under its tick but pushed inward at the ends: the label of 0 s starts at the
        // bar's left edge instead of half outside it.
        fl_draw(text.c_str(), std::clamp(tx - tw / 2, x(), x() + w() - tw), y() + h() - 2);
      }
    }
    fl_color(FL_BLACK);
    fl_rect(x(), y(), w(), kBar);
  }

  int handle(int event) override {
    const double length = window_.source().length;
    // Only a press on the bar itself counts, not one on the labels below. Writing !(length > 0)
    // also turns away a length that is not a number.
    if (event != FL_PUSH || !(length > 0) || Fl::event_y() >= y() + kBar) return Fl_Widget::handle(event);
    const double per_pixel = length / w();
    const double t = (Fl::event_x() - x()) * per_pixel;
    // The slack is two pixels in seconds, so that a thin mark can be hit: with 320 s over 640
    // pixels a pixel is 0.5 s and the slack 1 s.
    if (!window_.remove_mark_at(t, 2 * per_pixel)) window_.seek(t);
    return 1;
  }

 private:
  // From video time to a pixel column, held within the bar: with a length of 320 s and a width of
  // 640, 80 s lies 160 pixels from the left edge. The length must be above zero; draw() checks
  // that first.
  int px(double t) const {
    const double length = window_.source().length;
    return x() + static_cast<int>(std::lround(std::clamp(t / length, 0.0, 1.0) * w()));
  }
  void span(double from, double to) {
    const int a = px(from), b = px(to);
    // At least one pixel wide, so a very short mark still shows. The row above and the row below
    // are left for the outline.
    fl_rectf(a, y() + 1, std::max(1, b - a), kBar - 2);
  }
  static constexpr int kBar = 22;  // the bar; the minutes' labels below it
  MarkWindow& window_;
};

MarkWindow::MarkWindow(const MarkOptions& o)
    : Fl_Double_Window(660, 668), options_(o), marks_(o.video, o.rater, o.circle), clock_(steady_seconds) {
  media_open(media_, o.video.c_str());
  // A video counts as opened only when its first frame is there too. A filled failure_ then keeps
  // play() and show_frame() from touching the media.
  if (!media_.detector || media_.current.empty())
    failure_ = o.video + ": " + (media_.failure.message().empty() ? "cannot be opened" : media_.failure.message());

  // For example "kavrel-mark: a.avi, circle 2 (NAME)"; the circle and the rater are left out when
  // not given.
  title_ = "kavrel-mark: " + file_name_of(o.video) + (o.circle > 0 ? ", circle " + std::to_string(o.circle) : "") +
           (o.rater.empty() ? "" : " (" + o.rater + ")");
  // FLTK keeps the pointer and not a copy of the text, so the title has to live in a member.
  label(title_.c_str());
  view_ = new FrameView(10, 10, 640, 480, media_);
  bar_ = new MarksBar(10, 496, 640, 36, *this);
  time_box_ = new Fl_Box(10, 536, 200, 22);
  speed_box_ = new Fl_Box(210, 536, 100, 22);
  mode_box_ = new Fl_Box(310, 536, 340, 22);
  window_box_ = new Fl_Box(10, 560, 640, 22);
  status_box_ = new Fl_Box(10, 584, 640, 22);
  for (Fl_Box* b : {time_box_, speed_box_, mode_box_, window_box_, status_box_})
    b->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
  auto* keys = new Fl_Box(10, 612, 640, 48,
                          "Space: play or pause    \u2190 \u2192: 1 s    Shift+\u2190 \u2192: one frame    [ ]: half or double speed\n"
                          "Hold I while the animal is immobile    T: I starts and ends a mark instead    "
                          "Click a mark to remove it    N: done, never immobile");
  keys->labelsize(11);
  keys->align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
  // Widgets made since the window's constructor began were added to it; end() stops that, so later
  // ones do not land here.
  end();
  callback([](Fl_Widget* w, void*) { static_cast<MarkWindow*>(w)->close(); });
  // The widgets exist by now, but no marks are loaded and no frame is shown for a video that did
  // not open.
  if (!failure_.empty()) return;

  if (const Error e = marks_.load(); !e.ok()) {
    marks_problem_ = e.message() + "\nIt is kept as it is; you will be asked before it is replaced.";
    status_text_ = "Not loaded: " + e.message();
  } else {
    status_text_ = marks_.marks().empty() ? "Marks go to " + marks_.file()
                                          : "Loaded " + std::to_string(marks_.marks().size()) + " marks from " + marks_.file();
  }
  status_box_->labelcolor(marks_problem_.empty() ? FL_FOREGROUND_COLOR : FL_RED);
  show_frame(0);
}

// The timer holds a bare pointer to this window; left running, it would fire on a deleted one.
MarkWindow::~MarkWindow() { Fl::remove_timeout(on_tick, this); }

void MarkWindow::set_clock(std::function<double()> clock) {
  // The time is read by the old clock before the swap and made the new origin, because readings of
  // two clocks cannot be subtracted from each other.
  const double p = now();
  clock_ = std::move(clock);
  play_on_from(p);
}

// Sets the pair that now() counts from. Whatever changes the position, the speed or the clock has
// to call this, or the time already played would be counted anew under the changed terms.
void MarkWindow::play_on_from(double t) {
  origin_position_ = t;
  origin_clock_ = clock_();
}

// The last frame begins one frame before the end: 60 s at 25 frames a second gives 59.96 s.
double MarkWindow::last_frame_time() const { return std::max(0.0, media_.length - frame_time()); }

double MarkWindow::frame_time() const {
  return media_.frame_rate > 0 ? 1.0 / media_.frame_rate : kSampleStep;
}

// Playing, it is the origin plus the clock time since, times the speed: from 10 s, 3 s later at
// double speed, it is 16 s. Paused, it is position_. Both are kept between the first and the last
// frame.
double MarkWindow::now() const {
  const double t = playing_ ? origin_position_ + (clock_() - origin_clock_) * speed_ : position_;
  return std::clamp(t, 0.0, last_frame_time());
}

namespace {
void on_tick(void* data) {
  auto* w = static_cast<MarkWindow*>(data);
  w->tick();
  // tick() may have stopped at the end, and then the timer is not set again. The wait is one frame
  // at the current speed, within 0.01 to 0.1 s: at 25 frames a second 0.04 s, at eight times the
  // speed 0.01 s instead of 0.005. Time comes from the clock, so a late tick skips frames and does
  // not slow the video.
  if (w->playing())
    Fl::repeat_timeout(std::clamp(w->frame_time() / w->speed(), 0.01, 0.1), on_tick, data);
}
}  // namespace

void MarkWindow::tick() {
  if (!playing_) return;
  const double t = now();
  if (t >= last_frame_time()) {
    // From here on now() reads position_, so it must hold the end before playing stops.
    position_ = t;
    playing_ = false;
  }
  show_frame(t);
}

void MarkWindow::play(bool on) {
  if (on == playing_ || !failure_.empty()) return;
  if (on) {
    if (position_ >= last_frame_time()) position_ = 0;  // from the start again
    play_on_from(position_);
    playing_ = true;
    Fl::add_timeout(0, on_tick, this);
  } else {
    // The time is taken while playing_ is still true; afterwards now() would give the older time
    // of the last frame shown.
    position_ = now();
    playing_ = false;
    Fl::remove_timeout(on_tick, this);
  }
  show_frame(position_);
}

void MarkWindow::seek(double t) {
  // A jump would make the mark cover time not watched: it ends here.
  if (marks_.marking()) finish_mark(now());
  position_ = std::clamp(t, 0.0, last_frame_time());
  // Needed when the video is playing, which goes on from the new place; harmless when paused.
  play_on_from(position_);
  show_frame(position_);
}

void MarkWindow::change_speed(double factor) {
  // Time so far is settled at the old speed first. Without the new origin, changing from 1 to 2
  // after 10 s of playing would leap to 20 s.
  const double p = now();
  speed_ = std::clamp(speed_ * factor, kSlowest, kFastest);
  play_on_from(p);
  update_labels();
}

// In holding mode a press only begins a mark and release_mark() ends it; in toggle mode the next
// press ends it.
void MarkWindow::press_mark() {
  if (!marks_.marking())
    marks_.begin(now());
  else if (toggle_mode_)
    finish_mark(now());
  update_labels();
}

void MarkWindow::release_mark() {
  if (!toggle_mode_ && marks_.marking()) finish_mark(now());
}

void MarkWindow::toggle_mode() {
  toggle_mode_ = !toggle_mode_;
  // Back to holding: a mark made by toggling ends, no key being held.
  if (!toggle_mode_ && marks_.marking()) finish_mark(now());
  update_labels();
}

void MarkWindow::finish_mark(double t) {
  if (marks_.end(t)) save_marks();
  update_labels();
}

// Tries the exact time first, so that a mark under the pointer wins over a neighbour within the
// slack. Returns true whenever a mark was hit, even if the person keeps it, so that the bar does
// not take the click for a jump.
bool MarkWindow::remove_mark_at(double t, double slack) {
  int index = marks_.mark_at(t);
  if (index < 0) index = marks_.mark_at(t - slack);
  if (index < 0) index = marks_.mark_at(t + slack);
  if (index < 0) return false;
  const Interval m = marks_.marks()[index];
  const std::string question = "Remove the mark from " + seconds_text(m.start) + " to " + seconds_text(m.end) + "?";
  if (ask(question.c_str(), "Remove")) {
    marks_.remove(index);
    save_marks();
    update_labels();
  }
  return true;
}

// Writes the marks and puts the outcome in status_text_; the text reaches the window at the next
// update_labels(). A refusal or a failure leaves the marks in memory.
void MarkWindow::save_marks() {
  if (marks_.unreadable()) {
    const std::string question = marks_.file() + " could not be read when the video was opened. Replace it with the marks made now?";
    if (!ask(question.c_str(), "Replace")) {
      status_text_ = "Not saved: " + marks_.file() + " was kept as it was; the marks are kept here.";
      status_box_->labelcolor(FL_RED);
      return;
    }
    marks_.replace_unreadable();
  }
  if (const Error e = marks_.save(); !e.ok()) {
    status_text_ = "Not saved: " + e.message() + ". The marks are kept here and saved with the next one.";
    status_box_->labelcolor(FL_RED);
  } else {
    status_text_ = "Saved " + std::to_string(marks_.marks().size()) + " marks to " + marks_.file();
    status_box_->labelcolor(FL_FOREGROUND_COLOR);
  }
}

void MarkWindow::done_never_immobile() {
  if (marks_.marking() || !marks_.marks().empty()) {
    // The open mark counts too: two finished and one being made are reported as 3.
    status_text_ = "Not saved as never immobile: " + std::to_string(marks_.marks().size() + (marks_.marking() ? 1 : 0)) +
                   " marks say otherwise (click a mark to remove it)";
    status_box_->labelcolor(FL_RED);
  } else {
    save_marks();
    // Only after a successful save; otherwise the reason save_marks() left in the status line
    // stays.
    if (marks_.saved()) status_text_ = "Saved to " + marks_.file() + ": scored, never immobile";
  }
  update_labels();
}

bool MarkWindow::close() {
  if (marks_.marking()) finish_mark(now());
  play(false);
  // Watching is not scoring: a video never marked is saved as never immobile only when the person says so (N).
  if (!marks_.saved()) save_marks();
  if (!marks_.saved()) {
    const std::string question = "The marks could not be saved (" + status_text_ + "). Close and lose them?";
    if (!ask(question.c_str(), "Close")) return false;
  }
  hide();
  return true;
}

void MarkWindow::show_frame(double t) {
  position_ = t;
  if (failure_.empty()) fetch_frame(media_, t);
  update_labels();
  view_->redraw();
  bar_->redraw();
}

// FLTK labels point at these member strings, and assigning to a string can move its text, so each
// label is set again every time. The marked total is taken up to now().
void MarkWindow::update_labels() {
  const double t = now();
  time_text_ = format_fixed(position_, 2) + " s of " + format_fixed(media_.length, 2) + " s";
  speed_text_ = "Speed " + (speed_ < 1 ? "1/" + std::to_string(std::lround(1 / speed_)) : std::to_string(std::lround(speed_))) +
                "\u00d7";
  mode_text_ = marks_.marking() ? "Marking since " + seconds_text(marks_.begun_at())
                                 : toggle_mode_ ? "I starts a mark" : "Hold I to mark";
  window_text_ = "Scored window " + format_fixed(window_start(), 1) + " to " + seconds_text(window_end()) + ": " +
                 seconds_text(marks_.marked_within(window_start(), window_end(), t)) + " marked immobile";
  time_box_->label(time_text_.c_str());
  speed_box_->label(speed_text_.c_str());
  mode_box_->label(mode_text_.c_str());
  window_box_->label(window_text_.c_str());
  status_box_->label(status_text_.c_str());
  redraw();
}

int MarkWindow::handle(int event) {
  switch (event) {
    case FL_FOCUS:
    case FL_UNFOCUS:
      return 1;  // keys come here: nothing else in the window takes them
    case FL_KEYBOARD:
    case FL_SHORTCUT: {
      const int key = Fl::event_key();
      const bool shift = Fl::event_state(FL_SHIFT) != 0;
      // Combinations with these keys go on to the base class, so that they are not taken for plain
      // letters.
      if (Fl::event_state(FL_CTRL | FL_ALT | FL_META)) break;
      if (key == ' ') return play(!playing_), 1;
      if (key == FL_Left || key == FL_Right) {
        // Steps from the running time, not from the frame on show, which may lag a little during
        // playing.
        seek(now() + (key == FL_Right ? 1 : -1) * (shift ? frame_time() : 1.0));
        return 1;
      }
      if (key == '[') return change_speed(0.5), 1;
      if (key == ']') return change_speed(2), 1;
      if (key == 't') return toggle_mode(), 1;
      if (key == 'n') return done_never_immobile(), 1;
      if (key == 'i') {
        // A held key repeats its press: only the first one counts.
        if (!i_held_) press_mark();
        i_held_ = true;
        return 1;
      }
      break;
    }
    case FL_KEYUP:
      // The X server's key repeat also repeats releases while the key is down.
      if (Fl::event_key() == 'i' && !Fl::get_key('i')) {
        i_held_ = false;
        release_mark();
        return 1;
      }
      break;
    default:
      break;
  }
  return Fl_Double_Window::handle(event);
}

namespace {
// Still points at the window after it is closed, since close() only hides it; the next opening of
// another window deletes it.
MarkWindow* opened = nullptr;  // by open_mark_window
}  // namespace

MarkWindow* open_mark_window(const std::string& video, int circle) {
  if (opened && opened->shown() && opened->video() == video && opened->circle() == circle) {
    opened->show();
    return opened;
  }
  // When the person chooses to keep unsaved marks, the old window stays and is returned in place
  // of the one asked for.
  if (opened && opened->shown() && !opened->close()) return opened;
  delete opened;
  opened = nullptr;
  MarkOptions o;
  o.video = video;
  o.circle = circle;
  auto* w = new MarkWindow(o);
  if (!w->failure().empty()) {
    complain("Not opened for marking: " + w->failure());
    delete w;
    return nullptr;
  }
  w->show();
  if (!w->marks_problem().empty()) show_alert(w->marks_problem().c_str());
  return opened = w;
}

void close_mark_window() {
  // A hidden window has already been through close(), so it is not asked about again.
  if (opened && opened->shown()) opened->close();
}
