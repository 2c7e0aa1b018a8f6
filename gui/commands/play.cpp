/*
 * Plays the video in a loop that runs inside the call to play() and handles the window's events
 * itself. Each pass waits for its deadline if real speed is chosen, grabs and draws the frame at
 * app->position, then moves the position one step on. The play toggle is the stop signal: the loop
 * reads it after handling events and play() clears it on the way out.
 */
#include "commands/play.h"


#include <algorithm>
#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>

#include "app/app_state.h"
#include "app/globals.h"
#include "system/platform.h"
#include "media/media_source.h"
#include "scoring/sampling.h"
#include "ui/callbacks.h"
#include "ui/main_ui.h"
#include "ui/readouts.h"
#include "ui/video_box.h"

namespace {
// Sleeps in the event loop instead of polling it: the window stays
// responsive and no core spins while waiting for the next frame.
void wait_for_events(std::int64_t ms) { Fl::wait(ms / 1000.0); }
}  // namespace

PlayClock play_clock = {platform::monotonic_ms, wait_for_events};

void on_play(Fl_Widget*, void*) { play(); }

void play() {
  std::int64_t ticks = play_clock.now();
  std::int64_t deadline = static_cast<std::int64_t>(ticks + app->step * 1000);
  const bool paced = ui->real_speed->value() != 0;
  const bool limited = ui->five_sec->value() != 0;
  const double stream_end = media->length;
  // Milliseconds, for the five-second limit alone. From 10 s with a step of 0.5 s the limit is
  // 15000, and the frame at 15.0 s is the last shown.
  long counter = static_cast<long>(1000 * app->position);
  const long increment = static_cast<long>(app->step * 1000);
  const long limit = counter + 5000;

  if (stream_end > app->position) {
    // The first frame shown is measured against the one a step before too.
    grab_frame(*media, *circle_set, std::max(0.0, app->position - app->step));
    for (;;) {
      // Needed even when playback is not paced: without it a click on the toggle would never be
      // handled.
      Fl::check();
      if (!ui->play_toggle->value()) break;
      if (paced) {
        // The wait can return early for any event, so the clock is read again until the deadline
        // has really passed.
        while (ticks < deadline) {
          play_clock.wait_events(deadline - ticks);
          if (!ui->play_toggle->value()) break;
          ticks = play_clock.now();
        }
        // Counted from the old deadline, not from now, so one late frame does not delay all that
        // follow.
        deadline = static_cast<std::int64_t>(app->step * 1000 + deadline);
      }
      grab_frame(*media, *circle_set, app->position);
      ui->video_box->redraw();
      app->show_position();
      show_movement_index();
      Fl::flush();
      app->position = app->position + app->step;
      counter += increment;
      if (limited && counter > limit) break;
      if (!(stream_end > app->position)) break;
    }
  }
  // The loop has already stepped past the frame it drew last; this goes back to it, not below
  // zero.
  app->position = app->position - app->step;
  if (app->position <= 0) app->position = 0;
  ui->play_toggle->value(0);
}
