#pragma once
// kavrel-mark: a person watches a video at real speed and holds I while the
// animal is immobile (or toggles with T). The marks are saved after each
// one and on close to <video>_human.csv (<video>_human_NAME.csv for a named
// rater), in the form `kavrel-score calibrate --manual` reads.
#include <FL/Fl_Double_Window.H>

#include <functional>
#include <string>

#include "analysis/protocol_settings.h"
#include "mark/open_mark.h"
#include "media/media_source.h"
#include "scoring/hand_marks.h"

class Fl_Box;
class FrameView;
class MarksBar;

struct MarkOptions {
  std::string video;  // a path
  std::string rater;  // "" for the unnamed one
  int circle = 0;     // of several animals in the video, the one marked (from 1); 0: its only one
  // Its window is shown, from start + skip, for span seconds.
  double start = kStartPosition.initial, skip = kSkipSetting.initial, span = kSpanSetting.initial;
};

class MarkWindow : public Fl_Double_Window {
 public:
  // Opens the video and the marks saved for it; failure() says when the
  // video could not be opened (the window is then not to be shown).
  explicit MarkWindow(const MarkOptions& o);
  ~MarkWindow() override;
  const std::string& failure() const { return failure_; }
  // Why the marks saved earlier could not be read; empty when they were.
  const std::string& marks_problem() const { return marks_problem_; }
  const std::string& video() const { return options_.video; }
  int circle() const { return options_.circle; }

  int handle(int event) override;
  // Closing ends an open mark and saves what changed (watching alone
  // saves nothing: N says "never immobile"); when that fails the person is
  // asked before the marks are dropped. False when the window stays.
  bool close();

  // What the keys do.
  void play(bool on);
  bool playing() const { return playing_; }
  void seek(double t);
  void change_speed(double factor);
  double speed() const { return speed_; }
  void press_mark();
  void release_mark();
  void toggle_mode();
  // N: the person scored the video and the animal was never immobile (only with no mark).
  void done_never_immobile();
  bool toggle_mode_on() const { return toggle_mode_; }
  // The status line under the frame.
  const std::string& status() const { return status_text_; }

  // Video time now (it runs on while playing), and of the frame on show.
  double now() const;
  double shown_time() const { return position_; }
  double frame_time() const;
  HandMarks& marks() { return marks_; }
  const MediaSource& source() const { return media_; }
  double window_start() const { return options_.start + options_.skip; }
  double window_end() const { return window_start() + options_.span; }

  // Shows the frame that playing has reached; the timer calls it.
  void tick();
  // Seconds on any steady clock; tests put their own.
  void set_clock(std::function<double()> clock);

  // Asks before removing the mark at t; true when one was removed.
  bool remove_mark_at(double t, double slack);

 private:
  // Playing goes on from video time t as of the clock's now.
  void play_on_from(double t);
  double last_frame_time() const;
  void show_frame(double t);
  void finish_mark(double t);
  void save_marks();
  void update_labels();

  MarkOptions options_;
  MediaSource media_;
  HandMarks marks_;
  std::string failure_;
  std::string marks_problem_;
  std::function<double()> clock_;
  bool playing_ = false;
  double speed_ = 1;
  double position_ = 0;
  double origin_position_ = 0, origin_clock_ = 0;  // playing: where and when it last started
  bool toggle_mode_ = false;
  bool i_held_ = false;
  std::string title_, time_text_, speed_text_, mode_text_, window_text_, status_text_;

  FrameView* view_ = nullptr;
  MarksBar* bar_ = nullptr;
  Fl_Box* time_box_ = nullptr;
  Fl_Box* speed_box_ = nullptr;
  Fl_Box* mode_box_ = nullptr;
  Fl_Box* window_box_ = nullptr;
  Fl_Box* status_box_ = nullptr;
};
